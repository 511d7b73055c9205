/*
 * Forwards the IMediaPlayer2 transport and queries to the module's IVlcWidget, while keeping the
 * media path, the length the host last read, and a playback clock driven by a stopwatch. The
 * constructor starts a precise 10 ms QTimer whose timeouts call the module's onTick, which can use
 * tickClock, stateEvents and announceUnreadLength. loadVideo clears per-file state before opening
 * and, on success, sends Loaded, LengthChanged and then the module's own events.
 */
#include "vlc_player_base.h"

#include <QTimer>

VlcPlayerBase::VlcPlayerBase(std::unique_ptr<IVlcWidget> widget)
    : m_widget(std::move(widget)), m_timer(std::make_unique<QTimer>())
{
    m_stopwatch.start();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(TickIntervalMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { onTick(); });
    m_timer->start();
}

VlcPlayerBase::~VlcPlayerBase()
{
    m_timer.reset(); // no tick reaches a widget on its way out
    m_widget.reset();
}

bool VlcPlayerBase::tickClock(bool playing)
{
    // The stopwatch instant lets the clock measure how long libvlc's time has stood still.
    return m_clock.tick(m_widget->time(), playing, m_stopwatch.elapsed());
}

void VlcPlayerBase::announceUnreadLength()
{
    // Repeats LengthChanged while the host has not read a length, or last read 0, and libvlc now
    // knows a non-zero length.
    if (m_rememberedLengthMs == 0 && m_widget->length() != 0)
        m_handlers.emitEvent(LengthChanged);
}

std::vector<IMediaPlayer2::Event> VlcPlayerBase::stateEvents()
{
    return m_states.update(StateEventTracker::statesOf(*m_widget));
}

void VlcPlayerBase::play()
{
    m_widget->play();
}

void VlcPlayerBase::pause()
{
    m_widget->pause();
}

void VlcPlayerBase::stop()
{
    m_widget->stop();
}

void VlcPlayerBase::setCurrentTime(std::uint64_t timeMs)
{
    m_widget->setTime(static_cast<std::int64_t>(timeMs));
}

void VlcPlayerBase::setVolume(float fraction)
{
    m_widget->setVolume(volumePercentFromFraction(fraction));
}

// The length argument is ignored; the length always comes from libvlc.
void VlcPlayerBase::loadVideo(const QString& source, std::int64_t)
{
    forgetMedia();
    m_path = source;
    m_rememberedLengthMs = 0; // the next file's length is news again
    // Restarting before the open means a failed open leaves no time carried over from the previous
    // file.
    m_clock.restart(0);
    // On failure the new path stays recorded but only Error is sent, without Loaded or the
    // module's events.
    if (!m_widget->open(source)) {
        m_handlers.emitEvent(Error);
        return;
    }
    m_handlers.emitEvent(Loaded);
    m_handlers.emitEvent(LengthChanged);
    announceLoad();
}

std::int64_t VlcPlayerBase::currentTime()
{
    return m_clock.currentTime(m_widget->time());
}

std::int64_t VlcPlayerBase::length()
{
    // Reading records the length, which stops announceUnreadLength once a non-zero length has been
    // read.
    m_rememberedLengthMs = m_widget->length();
    return m_rememberedLengthMs;
}

float VlcPlayerBase::volume()
{
    return volumeFractionFromPercent(m_widget->volume());
}

QString VlcPlayerBase::videoFile()
{
    return m_path;
}

bool VlcPlayerBase::isPlaying()
{
    return m_widget->isPlaying();
}

bool VlcPlayerBase::isStopped()
{
    return m_widget->isStopped();
}

bool VlcPlayerBase::isPaused()
{
    return m_widget->isPaused();
}

int VlcPlayerBase::videoWidth()
{
    return m_widget->videoWidth();
}

int VlcPlayerBase::videoHeight()
{
    return m_widget->videoHeight();
}

QWidget* VlcPlayerBase::videoWidget()
{
    return m_widget->widget();
}

// The render mode is ignored; renderMode answers Normal whatever was set.
void VlcPlayerBase::setRenderMode(RenderMode) {}

IMediaPlayer2::RenderMode VlcPlayerBase::renderMode()
{
    return Normal;
}

void VlcPlayerBase::addEventHandler(const EventHandler& handler)
{
    m_handlers.add(handler);
}

FrameStatistics VlcPlayerBase::frameStatistics()
{
    return FrameStatistics();
}
