#pragma once
// A mutex whose timed lock measures against the monotonic clock (the wall clock may jump) and
// that the thread sanitizer understands. Meets the standard TimedLockable requirements for
// steady_clock deadlines, so std::unique_lock and std::lock_guard work with it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Ostra {

class TimedMutex
{
public:
    TimedMutex();
    ~TimedMutex();
    TimedMutex(const TimedMutex&) = delete;
    TimedMutex& operator=(const TimedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    template <class Clock, class Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline)
    {
        static_assert(std::is_same<Clock, std::chrono::steady_clock>::value,
                      "deadlines are on the monotonic clock");
        return tryLockUntilSteadyNs(
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                .count());
    }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout)
    {
        return try_lock_until(std::chrono::steady_clock::now() + timeout);
    }

private:
    bool tryLockUntilSteadyNs(std::int64_t deadlineNs);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Ostra
