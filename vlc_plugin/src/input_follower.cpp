#include "input_follower.h"

#include <algorithm>

namespace {
// VLC 3 reports its time about every 250 ms; a clock that has said nothing for longer than this
// is not extrapolated further.
constexpr std::uint64_t kMaxExtrapolationUs = 1000000;
} // namespace

VlcInputFollower::VlcInputFollower(MediaPublisher& publisher) : m_publisher(publisher) {}

void VlcInputFollower::onInput(bool running)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vlcState.reset();
    m_buffering = !running;
    m_played = running;
    m_hasSound = false;
    m_audioDelayUs = 0;
    m_soundLagUs = 0;
    m_timeUs = 0;
    m_timeAtUs = 0;
    m_levelReported = false;
    m_awaitingSound = false;
    m_filledAtUs = 0;
}

void VlcInputFollower::onState(bool readOk, std::int64_t vlcState, const InputEnd& end,
                               std::uint64_t nowUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::optional<PlayerState> state = publishedState(readOk, vlcState, end);
    if (!state)
        return; // a state this version does not know leaves the record as it is
    if (*state != PlayerPlaying) {
        stopClockLocked(nowUs);
        m_awaitingSound = false; // played again, the clock goes on at once
    }
    const bool ran = clockRunsLocked();
    m_vlcState = state;
    publishStateLocked();
    startClockLocked(ran, nowUs);
}

bool VlcInputFollower::clockRunsLocked() const
{
    return m_vlcState == PlayerPlaying && !m_buffering && !m_awaitingSound && m_played;
}

void VlcInputFollower::stopClockLocked(std::uint64_t nowUs)
{
    // VLC sends no time as its clock stops (a pause, buffering): it ran on from the last time
    // VLC sent until now. Going on from that older time would set the seat back.
    if (!clockRunsLocked() || m_timeAtUs == 0)
        return;
    m_timeUs += std::int64_t(std::min(nowUs - std::min(m_timeAtUs, nowUs), kMaxExtrapolationUs));
    m_timeAtUs = nowUs;
    m_publisher.publishTime(heardTimeLocked(m_timeUs));
}

void VlcInputFollower::startClockLocked(bool ran, std::uint64_t nowUs)
{
    // The clock runs on from the time it stood at, from now: the time VLC sent before it stood
    // (a seek's target, the time a pause held) is no older than this moment.
    if (!ran && clockRunsLocked() && m_timeAtUs != 0)
        m_timeAtUs = nowUs;
}

void VlcInputFollower::onCache(double level, std::uint64_t nowUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_levelReported = true;
    const bool buffering = !(level >= 1.0); // a NaN level is no end of buffering
    if (buffering == m_buffering)
        return;
    if (buffering) {
        stopClockLocked(nowUs);
        m_awaitingSound = false; // a seek while the last one's sound had not begun
    }
    const bool ran = clockRunsLocked();
    m_buffering = buffering;
    if (m_vlcState != PlayerPlaying)
        return;
    if (!buffering && m_played && m_hasSound && m_timeAtUs != 0) {
        // The seat stays where the clock stood until the sound starts (onSoundStart).
        m_awaitingSound = true;
        m_filledAtUs = nowUs;
        m_timeAtUs = nowUs;
        return;
    }
    // Buffering ends where the clock stood: the last time is the position at this moment.
    publishStateLocked();
    startClockLocked(ran, nowUs);
}

void VlcInputFollower::onTime(std::int64_t timeUs, std::uint64_t nowUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool moved = timeUs != m_timeUs;
    m_timeUs = timeUs;
    if (m_awaitingSound && moved) {
        // VLC's own time: its clock runs, the sound has started.
        endSoundStartLocked(nowUs, nowUs);
        return;
    }
    if (!m_awaitingSound) // the clock starts from the buffers' end at the latest
        m_timeAtUs = nowUs;
    m_publisher.publishTime(heardTimeLocked(timeUs));
    // An input that reports no levels at all ends its buffering where its clock moves (VLC
    // sends no moving time while it buffers). One that does is trusted: a seek's target may
    // come after the level fell.
    if (m_buffering && moved && !m_levelReported) {
        m_buffering = false;
        if (m_vlcState == PlayerPlaying)
            publishStateLocked();
    }
}

std::optional<std::uint64_t>
VlcInputFollower::onSoundStart(std::optional<std::int64_t> firstBlockDueUs, std::uint64_t nowUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_awaitingSound)
        return std::nullopt;
    if (firstBlockDueUs) {
        const std::int64_t startUs = *firstBlockDueUs - m_audioDelayUs - kTargetIntoFirstBlockUs;
        const std::int64_t afterFilledUs = startUs - std::int64_t(m_filledAtUs);
        if (afterFilledUs > kMaxClockStartUs || afterFilledUs < -kMaxClockStartUs) {
            // No block of this start: one from before a stall (nothing was flushed) or a
            // date VLC's clock would not wait for.
            endSoundStartLocked(m_filledAtUs, nowUs);
            return std::nullopt;
        }
        if (std::int64_t(nowUs) < startUs)
            return std::uint64_t(startUs);
        endSoundStartLocked(std::uint64_t(startUs), nowUs);
        return std::nullopt;
    }
    if (nowUs < m_filledAtUs + std::uint64_t(kMaxClockStartUs))
        return nowUs + kSoundStartPollUs;
    endSoundStartLocked(m_filledAtUs, nowUs); // no block comes: the clock as the buffers filled
    return std::nullopt;
}

void VlcInputFollower::endSoundStartLocked(std::uint64_t startedAtUs, std::uint64_t nowUs)
{
    m_awaitingSound = false;
    m_timeAtUs = std::min(startedAtUs, nowUs);
    m_publisher.publishTime(heardTimeLocked(m_timeUs + std::int64_t(nowUs - m_timeAtUs)));
    publishStateLocked();
}

void VlcInputFollower::onAudioDelay(std::int64_t delayUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_audioDelayUs = delayUs;
}

void VlcInputFollower::onSound(bool hasSound)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasSound = hasSound;
}

void VlcInputFollower::onSoundLag(std::optional<std::int64_t> lagUs, std::uint64_t nowUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!lagUs)
        return;
    const std::int64_t movedUs = *lagUs - m_soundLagUs;
    m_soundLagUs = *lagUs;
    if (!m_hasSound || (movedUs < kRepublishLagUs && movedUs > -kRepublishLagUs))
        return;
    if (!clockRunsLocked() || m_timeAtUs == 0 || nowUs < m_timeAtUs ||
        nowUs - m_timeAtUs > kMaxExtrapolationUs)
        return;
    m_publisher.publishTime(heardTimeLocked(m_timeUs + std::int64_t(nowUs - m_timeAtUs)));
}

std::int64_t VlcInputFollower::heardTimeLocked(std::int64_t timeUs) const
{
    if (!m_hasSound)
        return timeUs;
    // Before the delayed sound begins the rider hears the movie's start, not a time before it.
    return std::max<std::int64_t>(0, timeUs - m_audioDelayUs - m_soundLagUs);
}

void VlcInputFollower::publishStateLocked()
{
    PlayerState state = *m_vlcState;
    if (state == PlayerPlaying && (m_buffering || m_awaitingSound))
        state = m_played ? PlayerPaused : PlayerOpening; // the seat waits for the clock
    else if (state == PlayerPlaying)
        m_played = true;
    m_publisher.publishState(state);
}
