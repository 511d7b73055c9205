/*
 * Gives monotonic time readings and sleeps. now() and Stopwatch both read monotonicNs. A sleep
 * waits on an optional stop object until shortly before its deadline, then spins for the rest with
 * yieldProcessor.
 */
#include "ostra/clock.h"

#include "kernel_objects.h"

namespace Ostra {

using namespace __Ostra_Private;

std::uint64_t now(bool microseconds)
{
    const std::uint64_t ns = monotonicNs();
    // Integer division truncates, so 1999999 ns reads as 1 ms.
    return microseconds ? ns / 1000u : ns / 1000000u;
}

Stopwatch::Stopwatch() : m_startNs(monotonicNs()) {}

std::uint32_t Stopwatch::defaultSpinMarginUs()
{
    return spinMarginUs();
}

Stopwatch& Stopwatch::shared()
{
    static Stopwatch stopwatch;
    return stopwatch;
}

void Stopwatch::restart()
{
    m_startNs = monotonicNs();
}

std::uint64_t Stopwatch::elapsedMs() const
{
    return (monotonicNs() - m_startNs) / 1000000u;
}

std::uint64_t Stopwatch::elapsedUs() const
{
    return (monotonicNs() - m_startNs) / 1000u;
}

bool Stopwatch::sleep(std::uint32_t ms, IWaitable* stop)
{
    // The deadline is kept in nanoseconds: rounding "now" down to whole milliseconds could
    // end the sleep up to 1 ms early.
    return sleepUntilNs(monotonicNs() + std::uint64_t(ms) * 1000000u, ms >= 250, stop);
}

bool Stopwatch::sleepUntilUs(std::uint64_t deadlineUs, IWaitable* stop)
{
    // The deadline counts from this stopwatch's start, not from now.
    const std::uint64_t deadlineNs = m_startNs + deadlineUs * 1000u;
    const std::uint64_t nowNs = monotonicNs();
    // Waits of at least 250 ms skip the spin margin.
    const bool longWait = deadlineNs > nowNs && deadlineNs - nowNs >= 250000000u;
    return sleepUntilNs(deadlineNs, longWait, stop);
}

bool Stopwatch::sleepUntilNs(std::uint64_t deadlineNs, bool longWait, IWaitable* stop)
{
    // With a margin of 200 us, the wait ends 200 us early and the last 200 us are spun.
    const std::uint64_t marginNs = longWait ? 0 : std::uint64_t(m_spinMarginUs) * 1000u;
    const WaitHandle stopHandle = stop ? stop->handle() : nullptr;
    int fired = -1;
    // Returns false only when the stop object fired.
    if (waitAnyUntil(&stopHandle, 1, deadlineNs - marginNs, fired) == WaitOutcome::Fired)
        return false;
    while (monotonicNs() < deadlineNs)
        yieldProcessor();
    return true;
}

} // namespace Ostra
