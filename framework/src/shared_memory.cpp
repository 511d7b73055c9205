/*
 * Shares a named block of memory between processes, with an optional named guard that serializes
 * access and an optional named event that a writer raises after each record. The constructor
 * stores the names and the access mode, then tries to open everything. Every later call goes
 * through ensureOpen, which reopens whatever is still closed, so a block whose peer appears later
 * is still attached. A writer copies the record under the guard and then raises the signal. A
 * reader waits for the signal in waitAndRead and then calls copyOut, which takes the guard, copies
 * the record and lowers the signal.
 */
#include "ostra/shared_memory.h"

#include "kernel_objects.h"
#include "ostra/log.h"
#include "ostra/repeated_failure_log.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace __Ostra_Private {

struct SharedMemoryState
{
    NamedMapping mapping;
    NamedGuard guard;
    NamedEvent signal;
    // These two flags decide whether ensureOpen must also open the guard and the signal before it
    // reports the block as open.
    bool useGuard = false;
    bool useSignal = false;
    std::string guardName;
    std::string signalName;
    std::string name;
    std::uint32_t access = 0;
    std::uint32_t size = 0;
    std::mutex openMutex; // two threads opening the same object at once
    // Each refused read or write is reported through these two members, and every accepted size
    // calls succeeded() on the matching one.
    Ostra::RepeatedFailureLog refusedReads;
    Ostra::RepeatedFailureLog refusedWrites;
};

} // namespace __Ostra_Private

namespace Ostra {

using namespace __Ostra_Private;

namespace {
// How often a reader waiting for a busy guard looks at its stop object.
constexpr std::uint64_t kGuardSliceNs = 5000000;
} // namespace

CoreSharedMemory::CoreSharedMemory(const std::string& name, std::uint32_t access,
                                   std::uint32_t size, bool useGuard, bool useSignal)
    : d(std::make_unique<SharedMemoryState>())
{
    d->name = name;
    // The companion objects are named by suffix, so "Pose" gives "Pose_Guard" and "Pose_Signal";
    // removeNamed builds the same suffixes and must stay in step with these.
    d->guardName = name + "_Guard";
    d->signalName = name + "_Signal";
    d->access = access;
    d->size = size;
    d->useGuard = useGuard;
    d->useSignal = useSignal;
    // The result is ignored: if opening fails, the objects stay closed and each later call tries
    // again. An invalid access value still throws from here.
    ensureOpen();
}

CoreSharedMemory::~CoreSharedMemory()
{
    close();
}

bool CoreSharedMemory::ensureOpen()
{
    std::lock_guard<std::mutex> lock(d->openMutex);
    // Fast path: the mapping and every companion object that was asked for are already open.
    if (d->mapping.isOpen() && (!d->useGuard || d->guard.isOpen()) &&
        (!d->useSignal || d->signal.isOpen()))
        return true;

    NamedMapping::Mode mode;
    switch (d->access) {
    // An access value of 0 counts as CreateOrOpen.
    case 0:
    case CreateOrOpen:
        mode = NamedMapping::Mode::CreateOrOpen;
        break;
    case OpenRead:
        mode = NamedMapping::Mode::OpenRead;
        break;
    case OpenWrite:
        mode = NamedMapping::Mode::OpenWrite;
        break;
    default:
        throw std::runtime_error("Invalid type");
    }
    // A block created here is zero-filled by the system at creation, before any peer can map
    // it, so there is no separate clearing pass that could wipe a peer's first record.
    bool created = false;
    // Only the block whose name equals kBlockReadableByOthers gets the wider audience, and its
    // guard and signal get the same audience.
    const Audience audience = isReadableByOthers(d->name) ? Audience::OthersRead : Audience::Owner;
    // Objects that are already open are kept, so a retry only opens the ones still missing.
    bool ok = d->mapping.isOpen() || d->mapping.open(d->name, mode, d->size, audience, created);
    if (ok && d->useGuard && !d->guard.isOpen())
        ok = d->guard.open(d->guardName, audience);
    if (ok && d->useSignal && !d->signal.isOpen())
        ok = d->signal.open(d->signalName, audience);
    // On any failure all three objects are closed, so the next call starts from scratch instead of
    // mixing old and new handles.
    if (!ok) {
        d->guard.close();
        d->signal.close();
        d->mapping.close();
    }
    return ok;
}

bool CoreSharedMemory::read(void* destination, std::uint32_t size, WaitHandle extraHandle,
                            std::uint32_t timeoutMs)
{
    // read lowers the signal after copying. peek does not lower it and cannot be stopped, so a
    // later waitAndRead still sees the record as new.
    return copyOut(destination, size, extraHandle, timeoutMs, true) == CopyResult::Copied;
}

bool CoreSharedMemory::peek(void* destination, std::uint32_t size, std::uint32_t timeoutMs)
{
    return copyOut(destination, size, nullptr, timeoutMs, false) == CopyResult::Copied;
}

CoreSharedMemory::CopyResult CoreSharedMemory::copyOut(void* destination, std::uint32_t size,
                                                       WaitHandle extraHandle,
                                                       std::uint32_t timeoutMs, bool lowerSignal)
{
    if (!ensureOpen())
        return CopyResult::Failed;
    // A request larger than the block is refused before any lock is taken.
    if (size > d->size) {
        d->refusedReads.failed("SharedMemory: read of " + std::to_string(size) +
                               " bytes from the " + std::to_string(d->size) + "-byte block " +
                               d->name);
        return CopyResult::Failed;
    }
    d->refusedReads.succeeded();
    if (d->useGuard) {
        // A free guard is taken at once; the sliced wait below runs only when the guard is busy.
        NamedGuard::LockResult locked = d->guard.tryLock();
        if (locked == NamedGuard::LockResult::TimedOut) {
            // Writers hold the guard for one record copy, but a hung one (or any process of the
            // machine) may hold it for good: the lock is taken in short slices with a look at the
            // extra handle between them, which stands in for waiting on both at once.
            const std::uint64_t deadlineNs = deadlineAfterMs(timeoutMs);
            for (;;) {
                if (takeIfSignalled(extraHandle))
                    return CopyResult::Stopped;
                // With an extra handle, each attempt lasts until the earlier of the deadline and 5
                // ms from now. For example, a 20 ms timeout becomes about four slices, with a stop
                // check before each one. Without an extra handle there is a single wait up to the
                // deadline.
                const std::uint64_t sliceNs =
                    extraHandle ? std::min(deadlineNs, monotonicNs() + kGuardSliceNs) : deadlineNs;
                locked = d->guard.lockUntil(sliceNs);
                // The loop ends on any result other than TimedOut, or once a slice has reached the
                // deadline.
                if (locked != NamedGuard::LockResult::TimedOut || sliceNs == deadlineNs)
                    break;
            }
            // If the stop fired while the last slice was waiting, the stop wins: the guard that
            // was just taken is released again.
            if (locked == NamedGuard::LockResult::Locked && takeIfSignalled(extraHandle)) {
                d->guard.unlock();
                return CopyResult::Stopped;
            }
        }
        if (locked == NamedGuard::LockResult::TimedOut)
            return CopyResult::TimedOut;
        // Any lock result other than Locked or TimedOut counts as a failure.
        if (locked != NamedGuard::LockResult::Locked)
            return CopyResult::Failed;
    }
    std::memcpy(destination, d->mapping.view(), size);
    // The signal is lowered while the guard is still held, so a guarded writer cannot raise it
    // between the copy and the reset, and its record is not lost.
    if (lowerSignal)
        resetEvent(d->signal.handle());
    if (d->useGuard)
        d->guard.unlock();
    return CopyResult::Copied;
}

WaitResult CoreSharedMemory::waitAndRead(void* destination, std::uint32_t size, IWaitable* stop,
                                         std::uint32_t timeoutMs)
{
    const WaitHandle stopHandle = stop ? stop->handle() : nullptr;
    if (!ensureOpen())
        return WaitResult::NotOpen;
    // Without a signal there is nothing to wait for, and the copy runs at once.
    if (d->useSignal) {
        const WaitHandle handles[2] = {d->signal.handle(), stopHandle};
        int fired = -1;
        // The timeout applies twice, once here and once again in copyOut for the guard, so a call
        // can last up to about twice timeoutMs.
        switch (waitAnyUntil(handles, 2, deadlineAfterMs(timeoutMs), fired)) {
        case WaitOutcome::TimedOut:
            return WaitResult::TimedOut;
        case WaitOutcome::Failed:
            // A failed wait and a failed copy both lower the signal before reporting Error.
            resetEvent(d->signal.handle());
            return WaitResult::Error;
        case WaitOutcome::Fired:
            if (fired == 1)
                return WaitResult::Stopped;
            break;
        }
    }
    switch (copyOut(destination, size, stopHandle, timeoutMs, true)) {
    case CopyResult::Copied:
        return WaitResult::DataRead;
    case CopyResult::Stopped: // the record stays in the block, signalled, for the next read
        return WaitResult::Stopped;
    case CopyResult::TimedOut: // the guard is busy: the same
        return WaitResult::TimedOut;
    case CopyResult::Failed:
        break;
    }
    resetEvent(d->signal.handle());
    return WaitResult::Error;
}

bool CoreSharedMemory::write(const void* source, std::uint32_t size, std::uint32_t timeoutMs)
{
    if (!ensureOpen())
        return false;
    // A write is refused if it is larger than the block or if the mapping was opened read-only,
    // and the log message says which case applied.
    if (size > d->size || !d->mapping.writable()) {
        d->refusedWrites.failed("SharedMemory: write of " + std::to_string(size) +
                                " bytes refused by the " + std::to_string(d->size) +
                                "-byte block " + d->name +
                                (d->mapping.writable() ? "" : " (opened for reading)"));
        return false;
    }
    d->refusedWrites.succeeded();
    // Unlike a reader, a writer waits for the guard up to the deadline with no stop check.
    if (d->useGuard &&
        d->guard.lockUntil(deadlineAfterMs(timeoutMs)) != NamedGuard::LockResult::Locked)
        return false;
    std::memcpy(d->mapping.view(), source, size);
    // The signal is raised only after the whole record is copied and before the guard is released,
    // so a reader woken by it finds a complete record.
    resetEvent(d->signal.handle());
    setEvent(d->signal.handle());
    if (d->useGuard)
        d->guard.unlock();
    return true;
}

bool CoreSharedMemory::lock(std::uint32_t timeoutMs)
{
    if (!ensureOpen())
        return false;
    // Without a guard, lock succeeds whenever the block is open.
    return !d->useGuard ||
           d->guard.lockUntil(deadlineAfterMs(timeoutMs)) == NamedGuard::LockResult::Locked;
}

void CoreSharedMemory::unlock()
{
    ensureOpen();
    if (d->useGuard)
        d->guard.unlock();
}

void CoreSharedMemory::resetSignalAndUnlock()
{
    ensureOpen();
    // Lowers the signal just as read does after its copy, so this marks the record as taken.
    resetEvent(d->signal.handle());
    if (d->useGuard)
        d->guard.unlock();
}

void CoreSharedMemory::close()
{
    // Holding openMutex keeps this from interleaving with ensureOpen; any call made after close
    // opens the objects again.
    std::lock_guard<std::mutex> lock(d->openMutex);
    d->guard.close();
    d->signal.close();
    d->mapping.close();
}

WaitHandle CoreSharedMemory::handle()
{
    ensureOpen();
    // Returns the signal's handle so a caller can wait on it together with other objects.
    return d->signal.handle();
}

const std::string& CoreSharedMemory::name() const
{
    return d->name;
}

std::uint32_t CoreSharedMemory::size() const
{
    return d->size;
}

void CoreSharedMemory::removeNamed(const std::string& name)
{
    removeNamedObjects(name, name + "_Guard", name + "_Signal");
}

} // namespace Ostra
