#include "smooth_position.h"

#include <algorithm>
#include <cstdlib>

std::int64_t SmoothPosition::estimateAt(std::int64_t nowMs) const
{
    if (!m_running || m_waitingForMotion)
        return m_anchorMs;
    std::int64_t estimate =
        m_anchorMs + std::clamp<std::int64_t>(nowMs - m_anchorAtMs, 0, MaxCarryMs);
    // Carried on, never past the end; a report or a jump beyond it is taken as it is.
    if (m_lengthMs > 0 && estimate > m_lengthMs)
        estimate = std::max(m_lengthMs, m_anchorMs);
    return estimate;
}

std::int64_t SmoothPosition::handedOutAt(std::int64_t nowMs) const
{
    const std::int64_t estimate = estimateAt(nowMs);
    if (!m_running || m_waitingForMotion)
        return estimate;
    return std::min(estimate, m_realTimeFromMs + std::max<std::int64_t>(0, nowMs - m_realTimeAtMs) +
                                  RealTimeSlackMs);
}

void SmoothPosition::startRealTimeFrom(std::int64_t positionMs, std::int64_t nowMs)
{
    m_realTimeFromMs = positionMs;
    m_realTimeAtMs = nowMs;
}

void SmoothPosition::waitForMotionFrom(std::int64_t positionMs)
{
    m_waitingForMotion = m_running;
    m_motionFromMs = positionMs;
}

void SmoothPosition::anchor(std::int64_t positionMs, std::int64_t nowMs)
{
    m_anchorMs = positionMs;
    m_anchorAtMs = nowMs;
}

void SmoothPosition::jumpTo(std::int64_t positionMs, std::int64_t nowMs)
{
    anchor(positionMs, nowMs);
    startRealTimeFrom(positionMs, nowMs);
    m_givenMs = positionMs;
    m_lastReportedMs = -1;
    m_farSinceMs = -1;
    waitForMotionFrom(positionMs);
}

void SmoothPosition::setRunning(bool running, std::int64_t nowMs)
{
    if (running == m_running)
        return;
    // Freeze or restart from where the handed-out time stands, so neither a pause nor a resume
    // shows a step.
    anchor(std::max(m_givenMs, handedOutAt(nowMs)), nowMs);
    startRealTimeFrom(m_anchorMs, nowMs);
    m_running = running;
    waitForMotionFrom(m_lastReportedMs >= 0 ? m_lastReportedMs : m_anchorMs);
}

void SmoothPosition::observe(std::int64_t reportedMs, std::int64_t nowMs)
{
    // A framework that updates its position coarsely repeats the same value between updates;
    // the clock carries on meanwhile.
    if (m_running && reportedMs == m_lastReportedMs)
        return;
    m_lastReportedMs = reportedMs;
    if (std::llabs(reportedMs - estimateAt(nowMs)) > JumpThresholdMs) {
        if (m_farSinceMs < 0)
            m_farSinceMs = nowMs;
        if (nowMs - m_farSinceMs < JumpConfirmMs)
            return;
        // Far ahead and lasting: the framework really is elsewhere. Far behind: it is waited
        // for (the time handed out holds until its reports pass it again).
        if (reportedMs > m_givenMs) {
            jumpTo(reportedMs, nowMs);
            return;
        }
    }
    m_farSinceMs = -1;
    if (m_waitingForMotion && reportedMs == m_motionFromMs)
        return;
    if (m_waitingForMotion)
        startRealTimeFrom(reportedMs, nowMs);
    m_waitingForMotion = false;
    anchor(reportedMs, nowMs);
}

std::int64_t SmoothPosition::positionAt(std::int64_t nowMs)
{
    m_givenMs = std::max(m_givenMs, handedOutAt(nowMs));
    return m_givenMs;
}
