#pragma once
// Logs a failure that repeats (every 10 ms while a movie plays, or every retry of an open) without
// flooding the log: the first occurrence, then a count at most every 10 s, and one line when it
// stops.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Ostra {

class RepeatedFailureLog
{
public:
    static constexpr std::uint64_t kSummaryIntervalMs = 10000;
    using Sink = std::function<void(const std::string& line)>;
    using Clock = std::function<std::uint64_t()>; // monotonic milliseconds

    // By default, lines go to the process's log at error level, timed by the monotonic clock.
    RepeatedFailureLog();
    RepeatedFailureLog(Sink sink, Clock clock);

    // One failure. A message other than the one failing so far is logged at once.
    void failed(const std::string& message);
    // The operation worked: after failures, logs once that it recovered.
    void succeeded();

private:
    void flushCount(std::uint64_t nowMs);

    Sink m_sink;
    Clock m_clock;
    std::mutex m_mutex;
    bool m_failing = false;
    std::string m_message;
    std::uint64_t m_lastLineMs = 0;
    std::uint64_t m_unreported = 0; // failures since the last line
    std::uint64_t m_total = 0;      // failures since the first
};

} // namespace Ostra
