#include "player_vlc.h"

#include "qt_vlc_widget.h"

#include <memory>
#include <utility>
#include <vector>

PlayerVLC::PlayerVLC(const VlcApi& api) : PlayerVLC(new QtVlcWidget(api)) {}

PlayerVLC::PlayerVLC(QtVlcWidget* widget)
    : VlcPlayerBase(std::unique_ptr<IVlcWidget>(widget)), m_vlc(widget)
{
}

void PlayerVLC::onTick()
{
    if (isRearming()) {
        // The host already heard the end; libvlc's passage through opening, playing and paused
        // is not news to it, nor is a time from the start.
        if (m_vlc->isPaused() || m_rearmClock.elapsed() > RearmWaitLimitMs)
            finishRearm();
        return;
    }
    const bool playing = m_vlc->isPlaying();
    tickClock(playing);
    // The kept pause goes to libvlc once it has started, and counts as done once libvlc has
    // stopped playing (it pauses on its own thread), so the host never sees playing between.
    if (m_pending == Pending::Pause && !m_vlc->isStarting()) {
        if (!m_pauseSent.isValid()) {
            m_pauseSent.start();
            m_vlc->pause();
        } else if (!m_vlc->isPlaying() || m_pauseSent.elapsed() > PauseTakeLimitMs) {
            m_pending = Pending::Nothing;
        }
    }
    m_vlc->applyRequestedVolume();
    // Every tick while playing: the host reads the carried-on time between libvlc's steps.
    if (playing)
        emitEvent(TimeChanged);
    announceUnreadLength();

    const std::vector<Event> events = stateEvents();
    // Re-armed before the end is announced: what a handler of EndReached asks for waits for
    // the re-armed player instead of being wiped by the re-arm.
    if (m_vlc->isEnded())
        startRearm();
    for (Event event : events)
        emitEvent(event);
}

// An ended libvlc player cannot seek, so the file is opened again, paused on its first picture
// and without a sound, and the ticks watch it get there; nothing waits on this thread.
void PlayerVLC::startRearm()
{
    m_pending = Pending::Nothing;
    m_pendingSeekMs = -1;
    if (!m_vlc->reopenPaused())
        return;
    m_rearmClock.start();
}

void PlayerVLC::finishRearm()
{
    if (!m_vlc->isPaused())
        qWarning("VLC did not stand paused at the start %lld ms after the end",
                 static_cast<long long>(m_rearmClock.elapsed()));
    m_rearmClock.invalidate();
    restartClock();
    const Pending pending = std::exchange(m_pending, Pending::Nothing);
    if (const std::int64_t seekMs = std::exchange(m_pendingSeekMs, -1); seekMs >= 0)
        setCurrentTime(static_cast<std::uint64_t>(seekMs));
    if (pending == Pending::Play)
        play();
    else if (pending == Pending::Stop)
        stop();
}

void PlayerVLC::play()
{
    if (isRearming()) {
        m_pending = Pending::Play;
        return;
    }
    m_pending = Pending::Nothing;
    VlcPlayerBase::play();
}

void PlayerVLC::pause()
{
    if (isRearming()) {
        m_pending = Pending::Nothing; // it stops paused anyway
        return;
    }
    if (m_vlc->isStarting()) {
        m_pending = Pending::Pause;
        m_pauseSent.invalidate();
        return;
    }
    m_vlc->pause();
}

void PlayerVLC::stop()
{
    if (isRearming()) {
        m_pending = Pending::Stop;
        m_pendingSeekMs = -1;
        return;
    }
    m_pending = Pending::Nothing;
    VlcPlayerBase::stop();
}

void PlayerVLC::setCurrentTime(std::uint64_t timeMs)
{
    if (isRearming()) {
        m_pendingSeekMs = static_cast<std::int64_t>(timeMs);
        return;
    }
    VlcPlayerBase::setCurrentTime(timeMs);
    if (!isPlaying())
        emitEvent(TimeChanged);
}

void PlayerVLC::forgetMedia()
{
    m_rearmClock.invalidate(); // the new file replaces the one being re-armed
    m_pending = Pending::Nothing;
    m_pendingSeekMs = -1;
}

// libvlc 3 plays from the open on.
void PlayerVLC::announceLoad()
{
    emitEvent(Playing);
}

std::int64_t PlayerVLC::currentTime()
{
    if (isRearming()) // at the end until the host moves it
        return m_pendingSeekMs >= 0 ? m_pendingSeekMs : lastVlcTimeMs();
    return VlcPlayerBase::currentTime();
}

// While re-arming, the player stands where the host left it: ended, which it sees as paused.
bool PlayerVLC::isPlaying()
{
    return !isRearming() && m_pending != Pending::Pause && VlcPlayerBase::isPlaying();
}

bool PlayerVLC::isStopped()
{
    return !isRearming() && VlcPlayerBase::isStopped();
}

bool PlayerVLC::isPaused()
{
    return isRearming() || m_pending == Pending::Pause || VlcPlayerBase::isPaused();
}

double PlayerVLC::frameRate()
{
    return m_vlc->fps();
}

FrameStatistics PlayerVLC::frameStatistics()
{
    FrameStatistics statistics;
    const float fps = m_vlc->fps();
    statistics.videoDecoderRate = fps > 0.0f ? static_cast<std::int64_t>(fps) : 0;
    return statistics;
}
