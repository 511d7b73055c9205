#pragma once
// The player's playback position: a base position plus the steady time since it was started,
// held at the media length. Shared by the GUI, clock and decoder threads.
#include <chrono>
#include <cstdint>
#include <mutex>

class PlaybackClock
{
public:
    std::int64_t now() const;
    bool atEnd() const;
    bool isRunning() const;
    std::int64_t length() const;

    void start();
    void pause();
    void seek(std::int64_t positionMs);
    void reset(std::int64_t lengthMs);

private:
    using SteadyClock = std::chrono::steady_clock;
    std::int64_t nowLocked() const;

    mutable std::mutex m_mutex;
    std::int64_t m_lengthMs = 0;
    std::int64_t m_baseMs = 0;
    bool m_running = false;
    SteadyClock::time_point m_startInstant = SteadyClock::now();
};
