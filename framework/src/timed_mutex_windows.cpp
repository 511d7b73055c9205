#include "ostra/timed_mutex.h"

#include <mutex>

namespace Ostra {

// MinGW's std::timed_mutex measures try_lock_until against the clock the deadline comes with.
struct TimedMutex::Impl
{
    std::timed_mutex mutex;
};

TimedMutex::TimedMutex() : d(std::make_unique<Impl>()) {}

TimedMutex::~TimedMutex() = default;

void TimedMutex::lock()
{
    d->mutex.lock();
}

bool TimedMutex::try_lock()
{
    return d->mutex.try_lock();
}

void TimedMutex::unlock()
{
    d->mutex.unlock();
}

bool TimedMutex::tryLockUntilSteadyNs(std::int64_t deadlineNs)
{
    const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadlineNs)};
    return d->mutex.try_lock_until(deadline);
}

} // namespace Ostra
