/*
 * Measures one stage's tick rate in one-second windows. Each tick records the interval since the
 * previous tick. The tick that finds the second elapsed publishes the count and the rates implied
 * by the shortest and longest intervals into atomics, then starts a new window.
 */
#include "frame_rate_meter.h"

#include <ostra/log.h>

#include <utility>

FrameRateMeter::FrameRateMeter(std::string name) : m_name(std::move(name)) {}

std::int64_t FrameRateMeter::microsecondsSinceSecondStart() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - m_secondStart)
        .count();
}

bool FrameRateMeter::tick()
{
    const std::int64_t nowUs = microsecondsSinceSecondStart();
    const std::int64_t intervalUs = nowUs - m_lastTickUs;
    m_lastTickUs = nowUs;
    // Zero intervals are skipped here, so the division at 636 never divides by zero.
    if (intervalUs > 0 && intervalUs < m_shortestUs)
        m_shortestUs = static_cast<std::uint32_t>(intervalUs);
    if (intervalUs > m_longestUs)
        m_longestUs = static_cast<std::uint32_t>(intervalUs > 0xFFFFFFFF ? 0xFFFFFFFF : intervalUs);
    if (nowUs < 1000000) {
        ++m_counter;
        // The tick that closes the window is not counted in it.
        return false;
    }
    m_frames = m_counter;
    // A shortest interval of 16000 µs gives 1000000 / 16000 = 62.
    m_highestRate = 1000000u / m_shortestUs;
    m_lowestRate = 1000000u / m_longestUs;
    m_counter = 0;
    m_shortestUs = 0xFFFFFFFF;
    // Reset to 1 rather than 0, so the division at 637 stays defined.
    m_longestUs = 1;
    m_secondStart = SteadyClock::now();
    // The next interval is measured from the new window's start.
    m_lastTickUs = 0;
    return true;
}

void FrameRateMeter::writeDebugLine() const
{
    Ostra::logDebug("%s %lld %u %u", m_name.c_str(), static_cast<long long>(m_frames.load()),
                    m_highestRate.load(), m_lowestRate.load());
}
