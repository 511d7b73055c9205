/*
 * Wraps a pthread mutex as TimedMutex. A timed lock turns a steady-clock deadline, given in
 * nanoseconds, into a timespec for clockLock.
 */
#include "ostra/timed_mutex.h"

#include "pthread_clock_lock.h"

#include <pthread.h>

namespace Ostra {

// steady_clock is CLOCK_MONOTONIC here, so its deadlines go to the kernel unchanged.
struct TimedMutex::Impl
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};

TimedMutex::TimedMutex() : d(std::make_unique<Impl>()) {}

TimedMutex::~TimedMutex()
{
    pthread_mutex_destroy(&d->mutex);
}

void TimedMutex::lock()
{
    pthread_mutex_lock(&d->mutex);
}

bool TimedMutex::try_lock()
{
    return pthread_mutex_trylock(&d->mutex) == 0;
}

void TimedMutex::unlock()
{
    pthread_mutex_unlock(&d->mutex);
}

bool TimedMutex::tryLockUntilSteadyNs(std::int64_t deadlineNs)
{
    // A negative deadline is clamped to zero, a moment already past.
    if (deadlineNs < 0)
        deadlineNs = 0;
    timespec deadline{};
    // For example, 1500000000 ns becomes tv_sec 1 and tv_nsec 500000000.
    deadline.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
    deadline.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
    // Succeeds only when clockLock returns 0.
    return __Ostra_Private::clockLock(&d->mutex, deadline) == 0;
}

} // namespace Ostra
