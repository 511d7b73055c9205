#pragma once
// Operating-system objects behind the shared memory classes and the stopwatch. The portable
// logic (shared_memory.cpp, stopwatch.cpp) only uses this interface; each platform implements
// it in its own file.
#include "ostra/repeated_failure_log.h"
#include "ostra/waitable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace __Ostra_Private {

// A point on the monotonic clock in nanoseconds; kNoDeadline waits for ever.
constexpr std::uint64_t kNoDeadline = ~std::uint64_t(0);
std::uint64_t monotonicNs();
// The point `timeoutMs` from now; kInfiniteTimeout gives kNoDeadline.
inline std::uint64_t deadlineAfterMs(std::uint32_t timeoutMs)
{
    if (timeoutMs == Ostra::kInfiniteTimeout)
        return kNoDeadline;
    return monotonicNs() + std::uint64_t(timeoutMs) * 1000000u;
}

enum class WaitOutcome
{
    Fired,
    TimedOut,
    Failed
};

// Gives the processor to another thread for a moment (the spin at the end of a precise sleep).
void yieldProcessor();
// How long before its end a precise sleep stops waiting in the kernel and spins: a little more
// than the system's waits may overshoot.
std::uint32_t spinMarginUs();

// Blocks in the kernel until one of the events fires or the deadline passes. An auto-reset
// event that fires is consumed; with several fired, the lowest index wins. Null handles are
// skipped; with none left it just sleeps until the deadline.
WaitOutcome waitAnyUntil(const Ostra::WaitHandle* handles, int count, std::uint64_t deadlineNs,
                         int& firedIndex);
// True (and consumed when auto-reset) if the event is signalled now; never blocks.
bool takeIfSignalled(Ostra::WaitHandle handle);
void setEvent(Ostra::WaitHandle handle);
void resetEvent(Ostra::WaitHandle handle);
Ostra::WaitHandle createLocalEvent(); // unnamed, auto-reset, not signalled
void destroyLocalEvent(Ostra::WaitHandle handle);

// Who besides the owner may use a named object. Owner: nobody (a player's playback records, which
// Rivelle follows). OthersRead: every user may read the block (the position records, for a
// platform manager running as another user) and so take its guard and wait on its signal.
enum class Audience
{
    Owner,
    OthersRead
};

// The block itself.
class NamedMapping
{
public:
    enum class Mode
    {
        CreateOrOpen,
        OpenRead,
        OpenWrite
    };
    NamedMapping() = default;
    ~NamedMapping() { close(); }
    NamedMapping(const NamedMapping&) = delete;
    NamedMapping& operator=(const NamedMapping&) = delete;

    // created tells whether this call made the block (it then reads as zero bytes).
    bool open(const std::string& name, Mode mode, std::size_t size, Audience audience,
              bool& created);
    void close();
    bool isOpen() const { return m_view != nullptr; }
    void* view() const { return m_view; }
    bool writable() const { return m_writable; }

private:
    void* m_view = nullptr;
    void* m_handle = nullptr; // the mapping object where the system has one besides the view
    std::size_t m_size = 0;
    bool m_writable = false;
    Ostra::RepeatedFailureLog m_problems; // each retry of a broken object is no new line
};

// The guard: a cross-process mutex. A holder that dies does not block the others.
class NamedGuard
{
public:
    enum class LockResult
    {
        Locked,
        TimedOut,
        Failed
    };
    NamedGuard() = default;
    ~NamedGuard() { close(); }
    NamedGuard(const NamedGuard&) = delete;
    NamedGuard& operator=(const NamedGuard&) = delete;

    bool open(const std::string& name, Audience audience); // creates it if needed
    void close();                                          // releases it if this thread holds it
    bool isOpen() const { return m_shared != nullptr; }
    LockResult lockUntil(std::uint64_t deadlineNs);
    LockResult tryLock();
    void unlock(); // harmless when this thread does not hold it

private:
    LockResult taken(LockResult result);

    void* m_shared = nullptr;
    std::string m_name;
    Ostra::RepeatedFailureLog m_problems; // each retry of a broken object is no new line
    // The thread of this process that holds it, so that close() and unlock() never release a
    // mutex they do not hold.
    std::atomic<std::thread::id> m_holder{};
};

// The signal: a named manual-reset event.
class NamedEvent
{
public:
    NamedEvent() = default;
    ~NamedEvent() { close(); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool open(const std::string& name, Audience audience); // creates it if needed, not signalled
    void close();
    bool isOpen() const { return m_shared != nullptr; }
    Ostra::WaitHandle handle() const { return m_shared; }

private:
    void* m_shared = nullptr;
    Ostra::RepeatedFailureLog m_problems; // each retry of a broken object is no new line
};

// The namespace prefix of a process that is not told otherwise (ARVENKO_SHM_NAMESPACE).
std::string defaultSharedMemoryNamespace();

// Removes the named objects from the machine (no-op where the system does that by itself).
void removeNamedObjects(const std::string& name, const std::string& guardName,
                        const std::string& signalName);

} // namespace __Ostra_Private
