#pragma once
// A named, fixed-size shared memory block with an optional guard (a cross-process mutex that
// serialises readers and writers) and an optional signal (a manual-reset event that a write
// raises and the first successful read lowers). The on-machine layout is an external interface,
// described in docs/shared-memory.md.
#include "ostra/shared_memory_namespace.h"
#include "ostra/waitable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace __Ostra_Private {
struct SharedMemoryState;
}

namespace Ostra {

enum SharedMemoryAccess : std::uint32_t
{
    CreateOrOpen = 1, // 0 means the same; creates the block zero-filled if it does not exist
    OpenRead = 2,     // opens an existing block for reading
    OpenWrite = 3,    // opens an existing block for reading and writing
};

enum class WaitResult
{
    Error = 0,
    DataRead = 1,
    Stopped = 2,
    TimedOut = 3,
    NotOpen = 4
};

class CoreSharedMemory : public IWaitable
{
public:
    ~CoreSharedMemory() override;
    CoreSharedMemory(const CoreSharedMemory&) = delete;
    CoreSharedMemory& operator=(const CoreSharedMemory&) = delete;

    // Opens whatever is missing; true when the view and every configured part are open.
    // Throws std::runtime_error("Invalid type") for an access type outside SharedMemoryAccess.
    bool ensureOpen();

    // Copies size bytes out of the block under the guard and lowers the signal. False when the
    // block is not open, the guard is not obtained within timeoutMs, or extraHandle fires first.
    bool read(void* destination, std::uint32_t size, WaitHandle extraHandle,
              std::uint32_t timeoutMs);
    // Copies size bytes out of the block under the guard and leaves the signal as it is: an
    // observer that polls this never takes a record away from the block's real reader.
    bool peek(void* destination, std::uint32_t size, std::uint32_t timeoutMs);
    // Waits for the signal (or stop), then for the guard (or stop) and reads. Stopped when stop
    // fires during either wait, TimedOut when the signal or the guard does not come in time; the
    // record then stays in the block for the next call.
    WaitResult waitAndRead(void* destination, std::uint32_t size, IWaitable* stop,
                           std::uint32_t timeoutMs);
    // Copies size bytes into the block under the guard and raises the signal.
    bool write(const void* source, std::uint32_t size, std::uint32_t timeoutMs);
    // Takes the guard and keeps it until unlock() (a writer that holds the block across steps).
    bool lock(std::uint32_t timeoutMs);
    void unlock();
    void resetSignalAndUnlock();
    void close();

    // The signal's handle (null when the block has no signal or cannot be opened).
    WaitHandle handle() override;

    const std::string& name() const;
    std::uint32_t size() const;

    // Removes the named block, guard and signal from the machine (processes that have them open
    // keep using them). For tests and tools; the programs never remove their blocks.
    static void removeNamed(const std::string& name);

protected:
    CoreSharedMemory(const std::string& name, std::uint32_t access, std::uint32_t size,
                     bool useGuard, bool useSignal);

private:
    enum class CopyResult
    {
        Copied,
        Stopped,
        TimedOut,
        Failed
    };
    CopyResult copyOut(void* destination, std::uint32_t size, WaitHandle extraHandle,
                       std::uint32_t timeoutMs, bool lowerSignal);

    std::unique_ptr<__Ostra_Private::SharedMemoryState> d;
};

class BaseSharedMemory : public CoreSharedMemory
{
public:
    BaseSharedMemory(const std::string& name, std::uint32_t access, std::uint32_t size,
                     bool useGuard = true, bool useSignal = true)
        : CoreSharedMemory(name, access, size, useGuard, useSignal)
    {
    }
};

// A block that holds exactly one plain record T.
template <typename T> class SharedMemory : public BaseSharedMemory
{
public:
    SharedMemory(const std::string& name, std::uint32_t access, bool useGuard = true,
                 bool useSignal = true)
        : BaseSharedMemory(name, access, sizeof(T), useGuard, useSignal)
    {
    }
    using CoreSharedMemory::peek;
    using CoreSharedMemory::read;
    using CoreSharedMemory::waitAndRead;
    using CoreSharedMemory::write;

    bool read(T& record, WaitHandle extraHandle, std::uint32_t timeoutMs)
    {
        return CoreSharedMemory::read(&record, sizeof(T), extraHandle, timeoutMs);
    }
    bool peek(T& record, std::uint32_t timeoutMs)
    {
        return CoreSharedMemory::peek(&record, sizeof(T), timeoutMs);
    }
    WaitResult waitAndRead(T& record, IWaitable* stop, std::uint32_t timeoutMs)
    {
        return CoreSharedMemory::waitAndRead(&record, sizeof(T), stop, timeoutMs);
    }
    bool write(const T& record, std::uint32_t timeoutMs)
    {
        return CoreSharedMemory::write(&record, sizeof(T), timeoutMs);
    }
};

} // namespace Ostra
