#pragma once
// Counts ticks per second of one pipeline stage, with the highest and lowest momentary rate.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class FrameRateMeter
{
public:
    explicit FrameRateMeter(std::string name);

    // True when this tick closed a complete second (the results were updated).
    bool tick();
    std::int64_t framesPerSecond() const { return m_frames; }
    std::uint32_t highestRate() const { return m_highestRate; }
    std::uint32_t lowestRate() const { return m_lowestRate; }
    void writeDebugLine() const;

private:
    using SteadyClock = std::chrono::steady_clock;
    std::int64_t microsecondsSinceSecondStart() const;

    std::string m_name;
    std::uint32_t m_counter = 0;
    SteadyClock::time_point m_secondStart = SteadyClock::now();
    std::uint32_t m_shortestUs = 0xFFFFFFFF;
    std::uint32_t m_longestUs = 1;
    std::int64_t m_lastTickUs = 0;
    std::atomic<std::int64_t> m_frames{0};
    std::atomic<std::uint32_t> m_highestRate{0};
    std::atomic<std::uint32_t> m_lowestRate{0};
};
