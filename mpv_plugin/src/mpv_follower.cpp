#include "mpv_follower.h"

#include "media/media_uri.h"

#include "ostra/log.h"

#include <cmath>
#include <utility>

namespace {

std::int64_t toUs(double seconds)
{
    // Out-of-range or broken values (NaN from a damaged file) must not become undefined casts.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e12)
        return 0;
    return static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

} // namespace

MpvFollower::MpvFollower(MediaPublisher& publisher, std::string workingDirectory)
    : m_publisher(publisher), m_workingDirectory(std::move(workingDirectory))
{
}

PlayerState MpvFollower::runningState() const
{
    return m_paused ? PlayerPaused : PlayerPlaying;
}

void MpvFollower::onStartFile()
{
    m_running = false;
    m_seeking = false;
    m_audioClock = false;
    m_durationUs = 0;
    m_timeUs = 0;
    // The old movie's length and time must not travel with the new movie's URI: Rivelle would
    // check the new motion path against that length.
    m_publisher.publishTime(0);
    m_publisher.publishDuration(0);
    m_publisher.publishState(PlayerOpening);
}

void MpvFollower::onPath(const std::string& path)
{
    const std::string uri = mediaUri(path, m_workingDirectory);
    m_publisher.setItem(m_durationUs, mediaName(path).c_str(), uri.c_str());
}

void MpvFollower::onDuration(double seconds)
{
    const std::int64_t durationUs = toUs(seconds);
    if (durationUs == m_durationUs)
        return;
    m_durationUs = durationUs;
    m_publisher.publishDuration(durationUs);
}

void MpvFollower::onTime(double seconds)
{
    if (!m_audioClock)
        publishTime(seconds);
}

void MpvFollower::onAudioTime(double seconds)
{
    m_audioClock = true;
    publishTime(seconds);
}

void MpvFollower::onAudioTimeGone()
{
    m_audioClock = false;
}

void MpvFollower::publishTime(double seconds)
{
    const std::int64_t timeUs = toUs(seconds);
    if (timeUs == m_timeUs)
        return;
    m_timeUs = timeUs;
    m_publisher.publishTime(timeUs);
}

void MpvFollower::onPause(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (m_running && !m_seeking)
        m_publisher.publishState(runningState());
}

void MpvFollower::onSpeed(double speed)
{
    m_publisher.publishRate(std::isfinite(speed) ? static_cast<float>(speed) : 0.0f);
}

void MpvFollower::onSeek()
{
    if (!m_running || m_seeking)
        return;
    m_seeking = true;
    // mpv's clock stands still until playback restarts; the seat waits with it rather than run
    // ahead from the target time.
    if (!m_paused)
        m_publisher.publishState(PlayerPaused);
}

void MpvFollower::onPlaybackRestart()
{
    const bool changed = !m_running || m_seeking;
    m_running = true;
    m_seeking = false;
    if (changed)
        m_publisher.publishState(runningState());
}

void MpvFollower::onEndFile(MpvEndReason reason)
{
    PlayerState state;
    switch (reason) {
    case MpvEndReason::Eof:
        state = PlayerEnd;
        break;
    case MpvEndReason::Stop:
    case MpvEndReason::Quit:
        state = PlayerStopped;
        break;
    case MpvEndReason::Error:
        state = PlayerError;
        break;
    default:
        return; // a redirect goes on with the next file
    }
    Ostra::logDebug("File ended at %lld of %lld us (reason %d)", static_cast<long long>(m_timeUs),
                    static_cast<long long>(m_durationUs), static_cast<int>(reason));
    m_running = false;
    m_seeking = false;
    m_publisher.publishState(state);
}

void MpvFollower::onShutdown()
{
    m_publisher.close();
}
