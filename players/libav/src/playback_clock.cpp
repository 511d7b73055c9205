/*
 * Keeps a millisecond playback position behind a mutex: while running it is the base plus the
 * steady time since the start instant, and while stopped it is just the base. pause folds elapsed
 * time into the base, while seek and reset move the base and restart the instant.
 */
#include "playback_clock.h"

#include <algorithm>

std::int64_t PlaybackClock::nowLocked() const
{
    if (!m_running)
        return m_baseMs;
    const auto elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - m_startInstant)
            .count();
    // Whole milliseconds, held at the length: base 2000, 1500 ms elapsed and length 3000 give
    // 3000, not 3500, so atEnd turns true.
    return std::min<std::int64_t>(m_baseMs + elapsedNs / 1000000, m_lengthMs);
}

std::int64_t PlaybackClock::now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return nowLocked();
}

bool PlaybackClock::atEnd() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return nowLocked() >= m_lengthMs;
}

bool PlaybackClock::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

std::int64_t PlaybackClock::length() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lengthMs;
}

void PlaybackClock::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startInstant = SteadyClock::now();
    m_running = true;
}

void PlaybackClock::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
        return;
    // Read before clearing m_running, so the position reached, already held at the length, becomes
    // the new base.
    m_baseMs = nowLocked();
    m_running = false;
}

void PlaybackClock::seek(std::int64_t positionMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baseMs = positionMs;
    m_startInstant = SteadyClock::now();
}

void PlaybackClock::reset(std::int64_t lengthMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_baseMs = 0;
    m_lengthMs = lengthMs;
    m_startInstant = SteadyClock::now();
}
