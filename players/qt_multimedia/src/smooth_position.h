#pragma once
// The playback position a host reads every 10 ms, built from the positions a media framework
// reports: between reports a monotonic clock carries the position on, each fresh report
// re-anchors it, and what is handed out never steps backward unless the position was set on
// purpose (load, seek, stop). A report far from the running estimate is taken only once it has
// persisted, so a stale answer from before a seek cannot pull the time back. The clock waits for
// the framework to start moving after a play or a seek (a sound server may take a second to
// start), and carries the position on for at most MaxCarryMs past the last fresh report (a
// stalled framework is not run away from). It never runs faster than real time (a framework
// racing through a damaged file is not followed faster than the clock, by more than
// RealTimeSlackMs), never past the movie's length, and a framework that falls far back on its
// own is waited for, never followed backward.
#include <cstdint>

class SmoothPosition
{
public:
    // Sets the position outright; the only way the time handed out may go backward.
    void jumpTo(std::int64_t positionMs, std::int64_t nowMs);
    // Starts or stops carrying the position on with the clock (playing or not).
    void setRunning(bool running, std::int64_t nowMs);
    // A position the framework reported at nowMs.
    void observe(std::int64_t reportedMs, std::int64_t nowMs);
    // The position at nowMs, never below an earlier answer since the last jump.
    std::int64_t positionAt(std::int64_t nowMs);
    // The movie's length; the position is not carried on past it (0: unknown).
    void setLengthMs(std::int64_t lengthMs) { m_lengthMs = lengthMs; }

    // Reports this far from the estimate are jumps, taken once they have persisted for
    // JumpConfirmMs.
    static constexpr std::int64_t JumpThresholdMs = 400;
    static constexpr std::int64_t JumpConfirmMs = 300;
    static constexpr std::int64_t MaxCarryMs = 400;
    static constexpr std::int64_t RealTimeSlackMs = 50;

private:
    // The framework's line: its last report carried on by the clock.
    std::int64_t estimateAt(std::int64_t nowMs) const;
    // That line held to real time while moving.
    std::int64_t handedOutAt(std::int64_t nowMs) const;
    void anchor(std::int64_t positionMs, std::int64_t nowMs);
    void waitForMotionFrom(std::int64_t positionMs);
    void startRealTimeFrom(std::int64_t positionMs, std::int64_t nowMs);

    bool m_running = false;
    bool m_waitingForMotion = false; // running, but the framework still reports m_motionFromMs
    std::int64_t m_motionFromMs = 0;
    std::int64_t m_anchorMs = 0;
    std::int64_t m_anchorAtMs = 0;
    std::int64_t m_givenMs = 0;         // the last position handed out
    std::int64_t m_lastReportedMs = -1; // -1: nothing reported since the last jump
    std::int64_t m_farSinceMs = -1;     // when reports began to disagree by a jump, -1: they agree
    // Real time's line: where the position would be had it run with the clock since it last
    // started moving; the position never gets ahead of it by more than RealTimeSlackMs.
    std::int64_t m_realTimeFromMs = 0;
    std::int64_t m_realTimeAtMs = 0;
    std::int64_t m_lengthMs = 0;
};
