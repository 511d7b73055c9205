// Linux mechanism for the shared memory block, its guard and signal, and local events.
// Layout and protocol: docs/shared-memory.md (peers outside this code base depend on it).
#include "kernel_objects.h"

#include "ostra/log.h"
#include "ostra/shared_memory_namespace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <grp.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pthread_clock_lock.h"

namespace __Ostra_Private {
namespace {

// An event is one 32-bit futex word: 0 not signalled, anything else signalled (a stray value
// written by a broken peer counts as signalled rather than making waiters spin). The second
// word says whether a waiter that wakes consumes it. A zero-filled object is therefore a
// manual-reset event that is not signalled.
struct EventWord
{
    std::atomic<std::uint32_t> state;
    std::uint32_t autoReset;
};
static_assert(sizeof(EventWord) == 8, "event objects are two 32-bit words");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "futex words must be lock-free");

// The guard object: a ready word written last by the creator, then the mutex.
struct GuardBlock
{
    std::atomic<std::uint32_t> ready;
    std::uint32_t reserved;
    pthread_mutex_t mutex;
};

constexpr gid_t kNoGroup = static_cast<gid_t>(-1);
// How long an opener waits for a creator that is still setting an object up.
constexpr int kCreatorGraceMs = 100;

EventWord* word(Ostra::WaitHandle handle)
{
    return static_cast<EventWord*>(handle);
}

// Every object carries the user's namespace: /dev/shm is shared by the whole machine.
std::string objectPath(const std::string& name)
{
    return "/" + Ostra::sharedMemoryNamespace() + name;
}

timespec toTimespec(std::uint64_t ns)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000u);
    ts.tv_nsec = static_cast<long>(ns % 1000000000u);
    return ts;
}

void wakeAll(EventWord* event)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&event->state), FUTEX_WAKE, INT_MAX,
            nullptr, nullptr, 0);
}

bool take(EventWord* event)
{
    std::uint32_t state = event->state.load(std::memory_order_acquire);
    if (state == 0)
        return false;
    if (!event->autoReset)
        return true;
    return event->state.compare_exchange_strong(state, 0, std::memory_order_acq_rel);
}

// Waits for a change of any word from 0; returns 0, or an errno value.
int futexWaitAny(EventWord* const* events, int count, std::uint64_t deadlineNs)
{
    futex_waitv waiters[2];
    if (count > 2)
        return EINVAL;
    for (int i = 0; i < count; ++i) {
        waiters[i] = futex_waitv{};
        waiters[i].val = 0;
        waiters[i].uaddr = reinterpret_cast<std::uintptr_t>(&events[i]->state);
        waiters[i].flags = FUTEX_32;
    }
    timespec ts = toTimespec(deadlineNs);
    const long result = syscall(SYS_futex_waitv, waiters, count, 0,
                                deadlineNs == kNoDeadline ? nullptr : &ts, CLOCK_MONOTONIC);
    return result < 0 ? errno : 0;
}

void sleepUntil(std::uint64_t deadlineNs)
{
    const timespec ts = toTimespec(deadlineNs);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// The group of ARVENKO_SHM_GROUP, whose members act for the owner; kNoGroup when none is set.
gid_t sharedGroup()
{
    static const gid_t group = [] {
        const char* name = std::getenv(Ostra::kSharedMemoryGroupVariable);
        if (!name || !*name)
            return kNoGroup;
        const struct group* entry = getgrnam(name);
        if (!entry) {
            Ostra::logError("SharedMemory: %s=\"%s\" is not a group of this machine; the blocks "
                            "stay their owner's alone",
                            Ostra::kSharedMemoryGroupVariable, name);
            return kNoGroup;
        }
        return entry->gr_gid;
    }();
    return group;
}

// The user whose namespace the objects live in: a prefix that begins with "u<uid>." is that
// user's (the default, and for example "u1000.tests."), any other stands for this process's own.
uid_t namespaceOwner()
{
    static const uid_t owner = [] {
        const std::string prefix = Ostra::sharedMemoryNamespace();
        const std::size_t dot = prefix.find_first_not_of("0123456789", 1);
        if (prefix.empty() || prefix[0] != 'u' || dot == 1 || dot == std::string::npos ||
            dot > 11 || prefix[dot] != '.')
            return geteuid();
        const unsigned long long uid = std::strtoull(prefix.c_str() + 1, nullptr, 10);
        return uid > 0xffffffffu ? geteuid() : static_cast<uid_t>(uid);
    }();
    return owner;
}

// The least mode the object's users need: the owner's alone, or for a block that others read,
// read access to the block and use of its guard and signal (a reader writes to both). Members of
// the shared group get the owner's access.
mode_t wantedMode(Audience audience, bool isRecord)
{
    mode_t mode = audience == Audience::Owner ? 0600 : isRecord ? 0644 : 0666;
    if (sharedGroup() != kNoGroup)
        mode |= (mode & 0700) >> 3;
    return mode;
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// Whether an object that was already there may be used. Ours is brought to the wanted mode (an
// older build left every object open to everyone); another user's is used only when it is the
// namespace's own user's or the shared group's and no wider than wanted, or when every user may
// use it anyway. problem says why not.
bool admit(int fd, const std::string& path, mode_t wanted, std::string& problem)
{
    struct stat info;
    if (fstat(fd, &info) != 0) {
        problem = "cannot inspect " + path + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mode = info.st_mode & 07777;
    const gid_t group = sharedGroup();
    if (info.st_uid == geteuid()) {
        if (group != kNoGroup && info.st_gid != group && fchown(fd, uid_t(-1), group) != 0) {
            problem = "cannot give " + path + " to the shared group: " + std::strerror(errno);
            return false;
        }
        if (mode == wanted)
            return true;
        if (fchmod(fd, wanted) != 0) {
            problem = "cannot set the mode of " + path + ": " + std::strerror(errno);
            return false;
        }
        if (mode & ~wanted)
            Ostra::logWarning("SharedMemory: %s had mode %s; narrowed to %s", path.c_str(),
                              octal(mode).c_str(), octal(wanted).c_str());
        return true;
    }
    const bool everyoneMayUse = (wanted & 0002) != 0;
    const bool trusted =
        info.st_uid == namespaceOwner() || (group != kNoGroup && info.st_gid == group);
    if (everyoneMayUse || (trusted && (mode & ~wanted) == 0))
        return true;
    problem = path + " belongs to user " + std::to_string(info.st_uid) + " with mode " +
              octal(mode) + "; not used";
    return false;
}

// Opens a shared memory object of at least size bytes, creating it (with the wanted mode,
// whatever the umask) when create is set. problem describes a failure worth reporting (not a
// missing peer).
int openObject(const std::string& name, int flags, bool create, std::size_t size, mode_t wanted,
               bool& created, std::string& problem)
{
    created = false;
    const std::string path = objectPath(name);
    int fd = -1;
    if (create) {
        fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            created = true;
            const gid_t group = sharedGroup();
            if ((group != kNoGroup && fchown(fd, uid_t(-1), group) != 0) ||
                fchmod(fd, wanted) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
                problem = "cannot set up " + path + ": " + std::strerror(errno);
                close(fd);
                shm_unlink(path.c_str());
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST) {
            problem = "cannot create " + path + ": " + std::strerror(errno);
            return -1;
        }
    }
    fd = shm_open(path.c_str(), flags | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno != ENOENT)
            problem = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (!admit(fd, path, wanted, problem)) {
        close(fd);
        return -1;
    }
    // A size of 0 is a creator between creating and sizing the object: give it a moment.
    for (int waitedMs = 0;; ++waitedMs) {
        struct stat info;
        if (fstat(fd, &info) != 0)
            break;
        if (static_cast<std::size_t>(info.st_size) >= size)
            return fd;
        if (info.st_size != 0 || waitedMs >= kCreatorGraceMs) {
            // Mapping past the end would crash on first access.
            problem = path + " has " + std::to_string(info.st_size) + " bytes, " +
                      std::to_string(size) + " expected";
            break;
        }
        usleep(1000);
    }
    close(fd);
    return -1;
}

// Logs a problem without a line on every retry of a program that keeps trying.
void report(Ostra::RepeatedFailureLog& problems, const std::string& problem)
{
    if (!problem.empty())
        problems.failed("SharedMemory: " + problem);
}

void* mapObject(int fd, std::size_t size, int protection)
{
    void* view = mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    close(fd);
    return view == MAP_FAILED ? nullptr : view;
}

} // namespace

std::uint64_t monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

void yieldProcessor()
{
    sched_yield();
}

std::uint32_t spinMarginUs()
{
    return 200;
}

WaitOutcome waitAnyUntil(const Ostra::WaitHandle* handles, int count, std::uint64_t deadlineNs,
                         int& firedIndex)
{
    EventWord* events[2];
    int indices[2];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        if (!handles[i])
            continue;
        if (used == 2)
            return WaitOutcome::Failed;
        indices[used] = i;
        events[used++] = word(handles[i]);
    }
    for (;;) {
        for (int i = 0; i < used; ++i) {
            if (take(events[i])) {
                firedIndex = indices[i];
                return WaitOutcome::Fired;
            }
        }
        if (deadlineNs != kNoDeadline && monotonicNs() >= deadlineNs)
            return WaitOutcome::TimedOut;
        if (used == 0) {
            if (deadlineNs == kNoDeadline)
                return WaitOutcome::Failed; // nothing could ever end this wait
            sleepUntil(deadlineNs);
            continue;
        }
        const int error = futexWaitAny(events, used, deadlineNs);
        if (error == 0 || error == EAGAIN || error == EINTR || error == ETIMEDOUT)
            continue; // woken, raced with a set, interrupted, or out of time: look again
        Ostra::logError("SharedMemory: wait failed: %s", std::strerror(error));
        return WaitOutcome::Failed;
    }
}

bool takeIfSignalled(Ostra::WaitHandle handle)
{
    return handle && take(word(handle));
}

void setEvent(Ostra::WaitHandle handle)
{
    if (!handle)
        return;
    // Waiters only sleep while the word is 0, so a set that finds it raised has nobody to wake.
    if (word(handle)->state.exchange(1, std::memory_order_acq_rel) == 0)
        wakeAll(word(handle));
}

void resetEvent(Ostra::WaitHandle handle)
{
    if (handle)
        word(handle)->state.store(0, std::memory_order_release);
}

Ostra::WaitHandle createLocalEvent()
{
    auto* event = new EventWord;
    event->state.store(0);
    event->autoReset = 1;
    return event;
}

void destroyLocalEvent(Ostra::WaitHandle handle)
{
    delete word(handle);
}

bool NamedMapping::open(const std::string& name, Mode mode, std::size_t size, Audience audience,
                        bool& created)
{
    close();
    const bool create = mode == Mode::CreateOrOpen;
    const bool writable = mode != Mode::OpenRead;
    std::string problem;
    const int fd = openObject(name, writable ? O_RDWR : O_RDONLY, create, size,
                              wantedMode(audience, true), created, problem);
    report(m_problems, problem);
    if (fd < 0)
        return false;
    m_view = mapObject(fd, size, writable ? PROT_READ | PROT_WRITE : PROT_READ);
    m_size = size;
    m_writable = writable;
    if (m_view)
        m_problems.succeeded();
    return m_view != nullptr;
}

void NamedMapping::close()
{
    if (m_view)
        munmap(m_view, m_size);
    m_view = nullptr;
}

bool NamedGuard::open(const std::string& name, Audience audience)
{
    close();
    bool created = false;
    std::string problem;
    const int fd = openObject(name, O_RDWR, true, sizeof(GuardBlock), wantedMode(audience, false),
                              created, problem);
    report(m_problems, problem);
    if (fd < 0)
        return false;
    auto* block =
        static_cast<GuardBlock*>(mapObject(fd, sizeof(GuardBlock), PROT_READ | PROT_WRITE));
    if (!block)
        return false;
    if (created) {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&block->mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
        block->ready.store(1, std::memory_order_release);
    }
    for (int waitedMs = 0; block->ready.load(std::memory_order_acquire) != 1; ++waitedMs) {
        if (waitedMs >= kCreatorGraceMs) {
            report(m_problems, "guard /" + name + " was never set up by its creator");
            munmap(block, sizeof(GuardBlock));
            return false;
        }
        usleep(1000);
    }
    m_shared = block;
    m_name = name;
    m_problems.succeeded();
    return true;
}

void NamedGuard::close()
{
    if (!m_shared)
        return;
    unlock();
    munmap(m_shared, sizeof(GuardBlock));
    m_shared = nullptr;
}

namespace {
NamedGuard::LockResult lockResult(int error, const std::string& name, pthread_mutex_t* mutex)
{
    switch (error) {
    case 0:
        return NamedGuard::LockResult::Locked;
    case EOWNERDEAD:
        // The previous holder died inside its copy; the record may be half written, but the
        // next write replaces it whole. Without this the mutex would stay unusable for good.
        pthread_mutex_consistent(mutex);
        Ostra::logWarning("SharedMemory: guard /%s was held by a process that died; recovered",
                          name.c_str());
        return NamedGuard::LockResult::Locked;
    case ETIMEDOUT:
    case EBUSY:
        return NamedGuard::LockResult::TimedOut;
    default:
        Ostra::logError("SharedMemory: guard /%s failed: %s", name.c_str(), std::strerror(error));
        return NamedGuard::LockResult::Failed;
    }
}
} // namespace

NamedGuard::LockResult NamedGuard::taken(LockResult result)
{
    if (result == LockResult::Locked)
        m_holder.store(std::this_thread::get_id());
    return result;
}

NamedGuard::LockResult NamedGuard::lockUntil(std::uint64_t deadlineNs)
{
    if (!m_shared)
        return LockResult::Failed;
    pthread_mutex_t* mutex = &static_cast<GuardBlock*>(m_shared)->mutex;
    // The free guard (the usual case, and a dead holder's) is taken without a timed wait.
    const LockResult tried = lockResult(pthread_mutex_trylock(mutex), m_name, mutex);
    if (tried != LockResult::TimedOut)
        return taken(tried);
    if (deadlineNs == kNoDeadline)
        return taken(lockResult(pthread_mutex_lock(mutex), m_name, mutex));
    // Measured on the monotonic clock: a change of the wall clock must not stretch the wait.
    const timespec ts = toTimespec(deadlineNs);
    return taken(lockResult(clockLock(mutex, ts), m_name, mutex));
}

NamedGuard::LockResult NamedGuard::tryLock()
{
    if (!m_shared)
        return LockResult::Failed;
    pthread_mutex_t* mutex = &static_cast<GuardBlock*>(m_shared)->mutex;
    return taken(lockResult(pthread_mutex_trylock(mutex), m_name, mutex));
}

void NamedGuard::unlock()
{
    if (!m_shared || m_holder.load() != std::this_thread::get_id())
        return;
    m_holder.store(std::thread::id());
    pthread_mutex_unlock(&static_cast<GuardBlock*>(m_shared)->mutex);
}

bool NamedEvent::open(const std::string& name, Audience audience)
{
    close();
    bool created = false;
    std::string problem;
    const int fd = openObject(name, O_RDWR, true, sizeof(EventWord), wantedMode(audience, false),
                              created, problem);
    report(m_problems, problem);
    if (fd < 0)
        return false;
    m_shared = mapObject(fd, sizeof(EventWord), PROT_READ | PROT_WRITE);
    if (m_shared)
        m_problems.succeeded();
    return m_shared != nullptr;
}

void NamedEvent::close()
{
    if (m_shared)
        munmap(m_shared, sizeof(EventWord));
    m_shared = nullptr;
}

void removeNamedObjects(const std::string& name, const std::string& guardName,
                        const std::string& signalName)
{
    for (const std::string* object : {&name, &guardName, &signalName})
        shm_unlink(objectPath(*object).c_str());
}

} // namespace __Ostra_Private
