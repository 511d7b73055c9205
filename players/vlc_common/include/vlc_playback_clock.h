#pragma once
// The playback time of a libvlc player. libvlc's time moves in steps; between steps the position
// is carried on by the caller's stopwatch. A pause holds the position reached (libvlc's own stays
// at its last, older step, and going back to it would run the time backwards); after play it
// waits for libvlc's next step, as at the start.
#include <cstdint>

class VlcPlaybackClock
{
public:
    // One look at libvlc at stopwatch instant `nowMs`. True when libvlc's time has moved since
    // the previous look.
    bool tick(std::int64_t vlcTimeMs, bool playing, std::int64_t nowMs);

    // The position for libvlc's time read now. When libvlc has moved on since the last tick, its
    // new time already covers the carried offset; adding it would jump ahead for a moment.
    std::int64_t currentTime(std::int64_t vlcTimeMs) const;

    // Starts again at `vlcTimeMs` (a new file, or a player reopened), waiting for the next step.
    void restart(std::int64_t vlcTimeMs);

    // libvlc's time at the last tick (or restart).
    std::int64_t lastTimeMs() const { return m_lastTimeMs; }

private:
    std::int64_t m_lastTimeMs = 0;
    std::int64_t m_interpolationMs = 0;
    std::int64_t m_timeChangedAtMs = -1; // stopwatch instant of the last step; -1: wait for one
};
