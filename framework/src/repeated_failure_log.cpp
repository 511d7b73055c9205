/*
 * Collapses a run of identical failure messages. The first is sent to the sink at once; repeats
 * are only counted and summarized at most once per kSummaryIntervalMs. A success after failures
 * sends one recovery line with the total. One mutex guards all state, and the sink is called while
 * it is held.
 */
#include "ostra/repeated_failure_log.h"

#include "ostra/clock.h"
#include "ostra/log.h"

namespace Ostra {

RepeatedFailureLog::RepeatedFailureLog()
    : RepeatedFailureLog([](const std::string& line) { logText(LogLevel::Error, line); },
                         [] { return now(); })
{
}

RepeatedFailureLog::RepeatedFailureLog(Sink sink, Clock clock)
    : m_sink(std::move(sink)), m_clock(std::move(clock))
{
}

void RepeatedFailureLog::failed(const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t nowMs = m_clock();
    // A different message first flushes the old run's pending count, then starts a new run.
    if (!m_failing || message != m_message) {
        if (m_failing)
            flushCount(nowMs);
        m_failing = true;
        m_message = message;
        m_total = 1;
        m_unreported = 0;
        m_lastLineMs = nowMs;
        m_sink(message);
        return;
    }
    ++m_total;
    ++m_unreported;
    if (nowMs - m_lastLineMs >= kSummaryIntervalMs)
        flushCount(nowMs);
}

void RepeatedFailureLog::succeeded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failing)
        return;
    m_failing = false;
    m_sink(m_message + " (recovered after " + std::to_string(m_total) + " failures)");
}

void RepeatedFailureLog::flushCount(std::uint64_t nowMs)
{
    if (m_unreported == 0)
        return;
    // Rounded to the nearest second: 1499 ms gives 1 s and 1500 ms gives 2 s.
    const std::uint64_t seconds = (nowMs - m_lastLineMs + 500) / 1000;
    m_sink(m_message + " (" + std::to_string(m_unreported) + " more times in " +
           std::to_string(seconds) + " s)");
    m_unreported = 0;
    m_lastLineMs = nowMs;
}

} // namespace Ostra
