#include "smooth_position.h"

#include <algorithm>
#include <cstdlib>

std::int64_t SmoothPosition::estimateAt(std::int64_t nowMs) const
{
    if (!m_running || m_waitingForMotion)
        return m_anchorMs;
    return m_anchorMs + std::clamp<std::int64_t>(nowMs - m_anchorAtMs, 0, MaxCarryMs);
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
    anchor(std::max(m_givenMs, estimateAt(nowMs)), nowMs);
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
        jumpTo(reportedMs, nowMs);
        return;
    }
    m_farSinceMs = -1;
    if (m_waitingForMotion && reportedMs == m_motionFromMs)
        return;
    m_waitingForMotion = false;
    anchor(reportedMs, nowMs);
}

std::int64_t SmoothPosition::positionAt(std::int64_t nowMs)
{
    m_givenMs = std::max(m_givenMs, estimateAt(nowMs));
    return m_givenMs;
}
