/*
 * Adapts the internal player to the IMediaPlayer2 contract. The listener proxy receives state and
 * time notifications on the player's threads and passes them to forwardEventToQtThread, which
 * delivers them on the GUI thread to the registered handlers unless the proxy has been closed.
 * Commands go through guarded, which turns a std::exception into a logged Error event, and queries
 * go straight to the internal player or widget.
 */
#include "player_libav.h"

#include "gl_widget.h"
#include "render_modes.h"

#include <ostra/log.h>

#include <QThread>

#include <exception>

#include <cstdlib>

void PlayerLibAV::ListenerProxy::onStateChanged(int state)
{
    if (m_closed)
        return;
    switch (static_cast<InternalPlayerState>(state)) {
    case InternalPlayerState::Ready:
        m_player.forwardEventToQtThread(Loaded);
        break;
    case InternalPlayerState::Failed:
        m_player.forwardEventToQtThread(Error);
        break;
    case InternalPlayerState::Playing:
        m_player.forwardEventToQtThread(Playing);
        break;
    case InternalPlayerState::Paused:
        m_player.forwardEventToQtThread(Paused);
        break;
    case InternalPlayerState::EndReached:
        m_player.forwardEventToQtThread(EndReached);
        break;
    case InternalPlayerState::Stopped:
        m_player.forwardEventToQtThread(Stopped);
        break;
    default:
        break;
    }
}

// At most one TimeChanged per 10 ms while the clock runs; a position that jumps (a seek, a
// stop) is always reported, or a seek right after a report would go unannounced.
void PlayerLibAV::ListenerProxy::onTimeUpdate(std::int64_t timeMs)
{
    if (m_closed)
        return;
    std::lock_guard<std::mutex> lock(m_timeMutex);
    const std::int64_t sinceMs = m_sinceTimeEvent.elapsed();
    // A report is expected near the last reported time plus the real time since it. With last 1000
    // and 5 ms since, a time of 1004 is neither late nor a jump and is dropped, while 5000 is off
    // by 3995 and goes out at once. A time equal to the last reported one never counts as a jump.
    const bool jumped = std::llabs(timeMs - (m_lastReportedMs + sinceMs)) > 10 &&
                        std::llabs(timeMs - m_lastReportedMs) > 0;
    if (sinceMs <= 10 && !jumped)
        return;
    // The timer and the last time change together under the mutex, so the next call measures from
    // this report.
    m_sinceTimeEvent.restart();
    m_lastReportedMs = timeMs;
    m_player.forwardEventToQtThread(TimeChanged);
}

PlayerLibAV::PlayerLibAV(bool hardware, bool vr)
    : m_proxy(nullptr), m_widget(new GLWidget()), m_player(nullptr)
{
    // The proxy is made in the body, once this object exists to refer to, and before the internal
    // player that reports to it.
    m_proxy = new ListenerProxy(*this);
    m_player = new InternalPlayer(m_proxy, m_widget, m_widget, hardware, vr, &createRenderMode);
}

PlayerLibAV::~PlayerLibAV()
{
    // Closed first so nothing reported during teardown reaches the handlers; the proxy is deleted
    // last because the internal player holds it until its own deletion.
    m_proxy->close();
    delete m_player;
    delete m_widget;
    delete m_proxy;
}

void PlayerLibAV::forwardEventToQtThread(Event event)
{
    // On the GUI thread the handlers run at once, in step with the caller; otherwise the event is
    // queued to this object's thread.
    if (QThread::currentThread() == thread())
        onEventFromInternalPlayer(event);
    else
        QMetaObject::invokeMethod(
            this, [this, event] { onEventFromInternalPlayer(event); }, Qt::QueuedConnection);
}

// Events queued before the player was closed may still arrive while it is being deleted: tearing
// down the sound output runs an event loop of its own. They are dropped, as the host may already
// have let go of what its handlers use.
void PlayerLibAV::onEventFromInternalPlayer(Event event)
{
    if (m_proxy->closed())
        return;
    m_handlers.emitEvent(event);
}

// Nothing thrown inside the player crosses into the host: an operation that fails that way (out
// of memory) is logged and reported as Error.
template <typename Operation> void PlayerLibAV::guarded(Operation operation)
{
    try {
        operation();
    } catch (const std::exception& failure) {
        Ostra::logError("Plexa64: %s", failure.what());
        forwardEventToQtThread(Error);
    }
}

void PlayerLibAV::play()
{
    guarded([&] { m_player->play(); });
}
void PlayerLibAV::pause()
{
    guarded([&] { m_player->pause(); });
}
void PlayerLibAV::stop()
{
    guarded([&] { m_player->stop(); });
}
void PlayerLibAV::setCurrentTime(std::uint64_t timeMs)
{
    guarded([&] { m_player->setCurrentTime(timeMs); });
}

void PlayerLibAV::setVolume(float fraction)
{
    // The contract's volume is a fraction, while the internal player takes a percentage.
    guarded([&] { m_player->setVolume(volumePercentFromFraction(fraction)); });
}

void PlayerLibAV::loadVideo(const QString& source, std::int64_t)
{
    m_path = source;
    // Stored before loading, so videoFile names the source even when the load throws; the length
    // argument is not used.
    guarded([&] { m_player->loadVideo(source.toUtf8().toStdString()); });
}

std::int64_t PlayerLibAV::currentTime()
{
    return m_player->currentTime();
}
std::int64_t PlayerLibAV::length()
{
    return m_player->length();
}
float PlayerLibAV::volume()
{
    return volumeFractionFromPercent(m_player->volume());
}
QString PlayerLibAV::videoFile()
{
    return m_path;
}
bool PlayerLibAV::isPlaying()
{
    return m_player->isPlaying();
}
bool PlayerLibAV::isStopped()
{
    return !m_player->isPlaying();
}
bool PlayerLibAV::isPaused()
{
    return !m_player->isPlaying();
}
int PlayerLibAV::videoWidth()
{
    return m_player->videoWidth();
}
double PlayerLibAV::frameRate()
{
    return m_player->frameRate();
}
int PlayerLibAV::videoHeight()
{
    return m_player->videoHeight();
}
QWidget* PlayerLibAV::videoWidget()
{
    return m_widget;
}

void PlayerLibAV::setRenderMode(RenderMode mode)
{
    guarded([&] { selectRenderMode(mode); });
}

void PlayerLibAV::selectRenderMode(RenderMode mode)
{
    // Contract numbers 0 to 3 pick an internal mode, with 1 choosing Mode3 and 2 choosing Mode2;
    // any other number leaves the mode unchanged.
    switch (static_cast<int>(mode)) {
    case 0:
        m_player->setMode(IInternalPlayer::Normal);
        break;
    case 1:
        m_player->setMode(IInternalPlayer::Mode3);
        break;
    case 2:
        m_player->setMode(IInternalPlayer::Mode2);
        break;
    case 3:
        m_player->setMode(IInternalPlayer::VR);
        break;
    default:
        break;
    }
}

IMediaPlayer2::RenderMode PlayerLibAV::renderMode()
{
    // The inverse of selectRenderMode: Mode3 reports as Video360 and Mode2 as number 2, and every
    // other mode reports Normal.
    switch (m_player->mode()) {
    case IInternalPlayer::Mode3:
        return Video360;
    case IInternalPlayer::Mode2:
        return static_cast<RenderMode>(2);
    case IInternalPlayer::VR:
        return VR;
    default:
        return Normal;
    }
}

void PlayerLibAV::addEventHandler(const EventHandler& handler)
{
    m_handlers.add(handler);
}

FrameStatistics PlayerLibAV::frameStatistics()
{
    FrameStatistics statistics;
    statistics.audioDecoderRate = m_player->audioDecoderRate();
    statistics.videoDecoderRate = m_player->videoDecoderRate();
    // Decoder rates come from the internal player, and the render rate comes from the widget that
    // draws.
    statistics.renderRate = m_widget->renderRate();
    return statistics;
}
