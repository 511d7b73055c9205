#include "player_vlc.h"

#include "ivlc_widget.h"

#include <QTimer>
#include <QWidget>

PlayerVLC::PlayerVLC(std::unique_ptr<IVlcWidget> widget)
    : m_widget(std::move(widget)), m_timer(std::make_unique<QTimer>())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(TickIntervalMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { onTick(); });
    m_timer->start();
}

PlayerVLC::~PlayerVLC()
{
    m_timer.reset();
    m_widget.reset();
}

void PlayerVLC::onTick()
{
    const std::int64_t timeMs = m_widget->time();
    if (timeMs != m_lastTimeMs) {
        m_lastTimeMs = timeMs;
        m_handlers.emitEvent(TimeChanged);
    }
    // Repeats every tick until the host has read a known length.
    if (m_rememberedLengthMs == 0 && m_widget->length() != 0)
        m_handlers.emitEvent(LengthChanged);

    for (Event event : m_states.update(StateEventTracker::statesOf(*m_widget)))
        m_handlers.emitEvent(event);
}

void PlayerVLC::play()
{
    m_widget->play();
}

void PlayerVLC::pause()
{
    m_widget->pause();
}

void PlayerVLC::stop()
{
    m_widget->stop();
}

void PlayerVLC::setCurrentTime(std::uint64_t timeMs)
{
    m_widget->setTime(static_cast<std::int64_t>(timeMs));
}

void PlayerVLC::setVolume(float fraction)
{
    m_widget->setVolume(volumePercentFromFraction(fraction));
}

void PlayerVLC::loadVideo(const QString& source, std::int64_t)
{
    m_path = source;
    m_rememberedLengthMs = 0;
    if (!m_widget->open(source)) {
        m_handlers.emitEvent(Error);
        return;
    }
    m_handlers.emitEvent(Loaded);
    m_handlers.emitEvent(LengthChanged);
}

std::int64_t PlayerVLC::currentTime()
{
    return m_widget->time();
}

std::int64_t PlayerVLC::length()
{
    m_rememberedLengthMs = m_widget->length();
    return m_rememberedLengthMs;
}

float PlayerVLC::volume()
{
    return volumeFractionFromPercent(m_widget->volume());
}

QString PlayerVLC::videoFile()
{
    return m_path;
}

bool PlayerVLC::isPlaying()
{
    return m_widget->isPlaying();
}

bool PlayerVLC::isStopped()
{
    return m_widget->isStopped();
}

bool PlayerVLC::isPaused()
{
    return m_widget->isPaused();
}

int PlayerVLC::videoWidth()
{
    return m_widget->videoWidth();
}

int PlayerVLC::videoHeight()
{
    return m_widget->videoHeight();
}

QWidget* PlayerVLC::videoWidget()
{
    return m_widget->widget();
}

void PlayerVLC::setRenderMode(RenderMode) {}

IMediaPlayer2::RenderMode PlayerVLC::renderMode()
{
    return Normal;
}

void PlayerVLC::addEventHandler(const EventHandler& handler)
{
    m_handlers.add(handler);
}

FrameStatistics PlayerVLC::frameStatistics()
{
    return FrameStatistics();
}
