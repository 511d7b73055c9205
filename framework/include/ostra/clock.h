#pragma once
// The monotonic clock, a stopwatch with a precise sleep, and the guard that keeps the system's
// timers accurate while a thread paces itself with that sleep.
#include "ostra/waitable.h"

#include <cstdint>

namespace Ostra {

// Monotonic time in milliseconds (or microseconds) since an arbitrary fixed point; the same
// clock in every process of the machine.
std::uint64_t now(bool microseconds = false);

class Stopwatch
{
public:
    Stopwatch();

    // The process's shared stopwatch, created on first use: its elapsedMs is the local
    // monotonic clock that records are stamped with.
    static Stopwatch& shared();

    void restart();
    std::uint64_t elapsedMs() const;
    std::uint64_t elapsedUs() const;

    // Sleeps ms milliseconds, never less. Blocks in the kernel until shortly before the end and
    // spins (yielding) through the last spinMarginUs. A stop object that fires ends the sleep at
    // once; returns false then.
    bool sleep(std::uint32_t ms, IWaitable* stop = nullptr);
    // The same up to the moment this stopwatch shows deadlineUs: a periodic loop that sleeps
    // to absolute deadlines keeps its period however long each pass takes.
    bool sleepUntilUs(std::uint64_t deadlineUs, IWaitable* stop = nullptr);

    // Time spent spinning at the end of a short sleep. Linux timers wake accurately once the
    // timer slack is lowered (TimerResolutionGuard), so the margin there is 200 us; Windows
    // waits end on timer ticks (1 ms at best), so the margin there is 2 ms.
    static std::uint32_t defaultSpinMarginUs();
    void setSpinMarginUs(std::uint32_t marginUs) { m_spinMarginUs = marginUs; }

private:
    bool sleepUntilNs(std::uint64_t deadlineNs, bool longWait, IWaitable* stop);

    std::uint64_t m_startNs;
    std::uint32_t m_spinMarginUs = defaultSpinMarginUs();
};

// Raises the timer accuracy of the calling thread for its lifetime (Linux: lowers the thread's
// timer slack to periodMs microseconds and restores it afterwards). Create and destroy it on the
// thread that sleeps.
class TimerResolutionGuard
{
public:
    explicit TimerResolutionGuard(std::uint32_t periodMs = 1);
    ~TimerResolutionGuard();
    TimerResolutionGuard(const TimerResolutionGuard&) = delete;
    TimerResolutionGuard& operator=(const TimerResolutionGuard&) = delete;

private:
    unsigned long m_previous = 0;
    bool m_active = false;
};

} // namespace Ostra
