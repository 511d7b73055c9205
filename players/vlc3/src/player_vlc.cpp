#include "player_vlc.h"

#include "qt_vlc_widget.h"

#include <QThread>
#include <QTimer>

PlayerVLC::PlayerVLC(const VlcApi& api) : m_widget(new QtVlcWidget(api)), m_timer(new QTimer())
{
    m_stopwatch.start();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(TickIntervalMs);
    QObject::connect(m_timer, &QTimer::timeout, [this] { onTick(); });
    m_timer->start();
}

PlayerVLC::~PlayerVLC()
{
    delete m_timer;
    delete m_widget;
}

bool PlayerVLC::isUsable() const
{
    return m_widget->hasInstance();
}

void PlayerVLC::onTick()
{
    const std::int64_t now = m_stopwatch.elapsed();
    const std::int64_t vlcTime = m_widget->time();
    // libvlc's time moves in steps; between steps the position is carried on by the stopwatch.
    if (vlcTime == m_lastTimeMs) {
        if (m_timeChangedAtMs >= 0)
            m_interpolationMs = now - m_timeChangedAtMs;
    } else {
        m_timeChangedAtMs = now;
        m_lastTimeMs = vlcTime;
        m_interpolationMs = 0;
    }
    m_widget->applyRequestedVolume();
    if (m_widget->isPlaying()) {
        m_handlers.emitEvent(TimeChanged);
    } else {
        m_timeChangedAtMs = -1;
        m_interpolationMs = 0;
    }

    // Repeats every tick until the host has read a known length.
    if (m_rememberedLengthMs == 0 && m_widget->length() != 0)
        m_handlers.emitEvent(LengthChanged);

    for (Event event : m_states.update(StateEventTracker::statesOf(*m_widget)))
        m_handlers.emitEvent(event);

    if (m_widget->isEnded())
        rearmAtEnd();
}

template <typename Condition>
bool PlayerVLC::waitUntil(const QElapsedTimer& since, Condition condition) const
{
    while (!condition()) {
        if (since.elapsed() > RearmWaitLimitMs)
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// An ended libvlc player cannot seek; restarting it and pausing at the first frame leaves it
// ready for the host to seek and play again.
void PlayerVLC::rearmAtEnd()
{
    QElapsedTimer since;
    since.start();
    m_widget->stop();
    waitUntil(since, [this] { return m_widget->isStopped(); });
    m_widget->play();
    waitUntil(since, [this] { return m_widget->isPlaying(); });
    waitUntil(since, [this] { return m_widget->time() > 0; });
    m_widget->pause();
    waitUntil(since, [this] { return m_widget->isPaused(); });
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
    if (!isPlaying())
        m_handlers.emitEvent(TimeChanged);
}

void PlayerVLC::setVolume(float fraction)
{
    m_widget->setVolume(volumePercentFromFraction(fraction));
}

void PlayerVLC::loadVideo(const QString& source, std::int64_t)
{
    m_path = source;
    if (!m_widget->open(source)) {
        m_handlers.emitEvent(Error);
        return;
    }
    m_handlers.emitEvent(Loaded);
    m_handlers.emitEvent(LengthChanged);
    m_handlers.emitEvent(Playing);
}

std::int64_t PlayerVLC::currentTime()
{
    const std::int64_t vlcTime = m_widget->time();
    // The offset was measured against the time the last tick read. When libvlc has moved on
    // since, its new time already covers that offset; adding it would jump ahead for a moment.
    if (vlcTime != m_lastTimeMs)
        return vlcTime;
    return vlcTime + m_interpolationMs;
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
    return m_widget;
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
    FrameStatistics statistics;
    const float fps = m_widget->fps();
    statistics.videoDecoderRate = fps > 0.0f ? static_cast<std::int64_t>(fps) : 0;
    return statistics;
}
