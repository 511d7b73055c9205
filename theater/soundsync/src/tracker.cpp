/*
 * Follows where the soundtrack plays from a series of match observations. observe() moves between
 * Playing, Paused and Lost and keeps recent offsets, each a soundtrack position minus a wall-clock
 * time; their median drives positionMs(). plan() turns the state into a narrow search around the
 * expected frame. It gives a whole search when no position is known or after too many misses.
 */
#include "soundsync/tracker.h"

#include <algorithm>
#include <cmath>

namespace SoundSync {

Tracker::Tracker(const Features& soundtrack, TrackerSettings settings)
    : m_soundtrack(soundtrack), m_settings(settings)
{
}

double Tracker::offsetMs() const
{
    std::vector<double> sorted = m_offsets;
    std::sort(sorted.begin(), sorted.end());
    // Median taken as the upper middle value: for {10, 20, 30, 40} it returns 30; with no offsets
    // yet, 0.
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

double Tracker::positionMs(double nowMs) const
{
    switch (m_state) {
    case FollowState::Playing:
        return nowMs + offsetMs();
    case FollowState::Paused:
        return m_pausedAtMs;
    default:
        return 0;
    }
}

SearchPlan Tracker::plan(double heardEndMs, double heardMs) const
{
    SearchPlan plan;
    // A default SearchPlan (not near) asks for a search of the whole soundtrack.
    const bool known = m_state == FollowState::Playing || m_state == FollowState::Paused;
    if (!known || m_misses >= m_settings.missesBeforeSearch)
        return plan;
    // Playing: where the heard sound's start should be; paused: it starts again where it
    // stopped, about when the sound came back.
    const double startMs = m_state == FollowState::Playing ? heardEndMs - heardMs + offsetMs()
                                                           : m_pausedAtMs - heardMs;
    plan.near = true;
    plan.frame = std::max<std::int64_t>(0, std::llround(startMs / FrameMs));
    // While paused, the sound may have resumed anywhere within the heard stretch, so the radius
    // grows by its length in frames.
    plan.radiusFrames = std::llround(m_settings.nearRadiusMs / FrameMs) +
                        (m_state == FollowState::Paused ? std::llround(heardMs / FrameMs) : 0);
    return plan;
}

bool Tracker::soundtrackHasSound(double fromMs, double toMs) const
{
    const auto from = std::max<std::int64_t>(0, std::llround(fromMs / FrameMs));
    const auto to = std::min<std::int64_t>(std::int64_t(m_soundtrack.frameCount()),
                                           std::llround(toMs / FrameMs));
    std::int64_t loud = 0;
    for (std::int64_t f = from; f < to; ++f)
        loud += m_soundtrack.loud(std::size_t(f)) ? 1 : 0;
    // True when at least half the frames in [from, to) are loud; a range clipped to empty gives
    // false.
    return to > from && loud * 2 >= to - from;
}

void Tracker::lockAt(double offset)
{
    // A fresh lock drops all earlier offsets and any pending seek candidate.
    m_offsets.assign(1, offset);
    m_state = FollowState::Playing;
    m_haveCandidate = false;
    m_misses = 0;
}

void Tracker::observe(const Observation& o)
{
    const double heardStartMs = o.heardEndMs - o.heardMs;
    if (m_state == FollowState::Playing && o.silentTailMs >= m_settings.pauseAfterMs) {
        const double stoppedMs = o.heardEndMs - o.silentTailMs;
        const double moviePauseMs = stoppedMs + offsetMs();
        // Silence counts as a pause only where the soundtrack itself has sound; silence that is in
        // the movie keeps Playing.
        if (soundtrackHasSound(moviePauseMs, moviePauseMs + o.silentTailMs)) {
            m_state = FollowState::Paused;
            m_pausedAtMs = moviePauseMs;
            m_misses = 0;
            return;
        }
    }
    if (m_state == FollowState::Paused && o.silentTailMs > 0)
        return; // still silent: a lock now comes from the sound before the pause
    if (o.match.verdict == Match::Verdict::TooQuiet)
        return; // silence the soundtrack has too: it says nothing either way
    if (o.match.verdict != Match::Verdict::Locked) {
        // A miss counts only once a position has been known; in any other state nothing changes.
        if (m_state == FollowState::Playing || m_state == FollowState::Paused ||
            m_state == FollowState::Lost) {
            if (++m_misses >= m_settings.missesBeforeLost)
                m_state = FollowState::Lost;
        }
        return;
    }
    // Soundtrack time of the heard start minus its wall-clock time: a match at 30000 ms for sound
    // heard from 1000 ms gives 29000.
    const double offset = o.match.positionMs - heardStartMs;
    // From Paused, Lost or any other state, a single lock is taken at once.
    if (m_state != FollowState::Playing) {
        lockAt(offset);
        return;
    }
    if (std::abs(offset - offsetMs()) <= m_settings.sameOffsetMs) {
        m_misses = 0;
        m_offsets.push_back(offset);
        // Only the newest m_settings.offsets agreeing offsets are kept, the oldest dropped first.
        if (m_offsets.size() > std::size_t(m_settings.offsets))
            m_offsets.erase(m_offsets.begin());
        m_haveCandidate = false;
        return;
    }
    // Away from the position: a seek when the next lock agrees, a stray lock otherwise. The
    // searches stay as they were (whole ones after misses) until then.
    if (m_haveCandidate && std::abs(offset - m_candidateMs) <= m_settings.sameOffsetMs) {
        lockAt(offset);
        return;
    }
    m_candidateMs = offset;
    m_haveCandidate = true;
}

} // namespace SoundSync
