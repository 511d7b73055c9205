/*
 * Keeps libvlc's last seen time and a stopwatch offset since that time last changed; currentTime
 * adds the offset only while libvlc still reports that same time.
 */
#include "vlc_playback_clock.h"

bool VlcPlaybackClock::tick(std::int64_t vlcTimeMs, bool playing, std::int64_t nowMs)
{
    const bool moved = vlcTimeMs != m_lastTimeMs;
    if (moved) {
        m_timeChangedAtMs = nowMs;
        m_lastTimeMs = vlcTimeMs;
        m_interpolationMs = 0;
    } else if (playing && m_timeChangedAtMs >= 0) {
        m_interpolationMs = nowMs - m_timeChangedAtMs;
    }
    // Dropping the step instant makes a resumed play carry nothing until libvlc steps again.
    if (!playing)
        m_timeChangedAtMs = -1;
    return moved;
}

std::int64_t VlcPlaybackClock::currentTime(std::int64_t vlcTimeMs) const
{
    if (vlcTimeMs != m_lastTimeMs)
        return vlcTimeMs;
    return vlcTimeMs + m_interpolationMs;
}

void VlcPlaybackClock::restart(std::int64_t vlcTimeMs)
{
    m_lastTimeMs = vlcTimeMs;
    m_timeChangedAtMs = -1;
    m_interpolationMs = 0;
}
