#include "player_vlc.h"

#include "qt_vlc_widget.h"

#include <QTimer>

#include <utility>
#include <vector>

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
    if (isRearming()) {
        // The host already heard the end; libvlc's passage through opening, playing and paused
        // is not news to it, nor is a time from the start.
        if (m_widget->isPaused() || m_rearmClock.elapsed() > RearmWaitLimitMs)
            finishRearm();
        return;
    }
    const std::int64_t now = m_stopwatch.elapsed();
    const std::int64_t vlcTime = m_widget->time();
    // libvlc's time moves in steps; between steps the position is carried on by the stopwatch.
    // A pause holds the position reached (libvlc's own stays at its last, older step, and
    // going back to it would run the time backwards); after play it waits for libvlc's next
    // step, as at the start.
    const bool playing = m_widget->isPlaying();
    if (vlcTime == m_lastTimeMs) {
        if (playing && m_timeChangedAtMs >= 0)
            m_interpolationMs = now - m_timeChangedAtMs;
    } else {
        m_timeChangedAtMs = now;
        m_lastTimeMs = vlcTime;
        m_interpolationMs = 0;
    }
    // The kept pause goes to libvlc once it has started, and counts as done once libvlc has
    // stopped playing (it pauses on its own thread), so the host never sees playing between.
    if (m_pending == Pending::Pause && !m_widget->isStarting()) {
        if (!m_pauseSent.isValid()) {
            m_pauseSent.start();
            m_widget->pause();
        } else if (!m_widget->isPlaying() || m_pauseSent.elapsed() > PauseTakeLimitMs) {
            m_pending = Pending::Nothing;
        }
    }
    m_widget->applyRequestedVolume();
    if (playing)
        m_handlers.emitEvent(TimeChanged);
    else
        m_timeChangedAtMs = -1;

    // Repeats every tick until the host has read a known length.
    if (m_rememberedLengthMs == 0 && m_widget->length() != 0)
        m_handlers.emitEvent(LengthChanged);

    const std::vector<Event> events = m_states.update(StateEventTracker::statesOf(*m_widget));
    // Re-armed before the end is announced: what a handler of EndReached asks for waits for
    // the re-armed player instead of being wiped by the re-arm.
    if (m_widget->isEnded())
        startRearm();
    for (Event event : events)
        m_handlers.emitEvent(event);
}

// An ended libvlc player cannot seek, so the file is opened again, paused on its first picture
// and without a sound, and the ticks watch it get there; nothing waits on this thread.
void PlayerVLC::startRearm()
{
    m_pending = Pending::Nothing;
    m_pendingSeekMs = -1;
    if (!m_widget->reopenPaused())
        return;
    m_rearmClock.start();
}

void PlayerVLC::finishRearm()
{
    if (!m_widget->isPaused())
        qWarning("VLC did not stand paused at the start %lld ms after the end",
                 static_cast<long long>(m_rearmClock.elapsed()));
    m_rearmClock.invalidate();
    m_lastTimeMs = m_widget->time();
    m_timeChangedAtMs = -1;
    m_interpolationMs = 0;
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
    m_widget->play();
}

void PlayerVLC::pause()
{
    if (isRearming()) {
        m_pending = Pending::Nothing; // it stops paused anyway
        return;
    }
    if (m_widget->isStarting()) {
        m_pending = Pending::Pause;
        m_pauseSent.invalidate();
        return;
    }
    m_widget->pause();
}

void PlayerVLC::stop()
{
    if (isRearming()) {
        m_pending = Pending::Stop;
        m_pendingSeekMs = -1;
        return;
    }
    m_pending = Pending::Nothing;
    m_widget->stop();
}

void PlayerVLC::setCurrentTime(std::uint64_t timeMs)
{
    if (isRearming()) {
        m_pendingSeekMs = static_cast<std::int64_t>(timeMs);
        return;
    }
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
    m_rearmClock.invalidate(); // the new file replaces the one being re-armed
    m_pending = Pending::Nothing;
    m_pendingSeekMs = -1;
    m_lastTimeMs = 0;
    m_timeChangedAtMs = -1;
    m_interpolationMs = 0;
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
    if (isRearming()) // at the end until the host moves it
        return m_pendingSeekMs >= 0 ? m_pendingSeekMs : m_lastTimeMs;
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

// While re-arming, the player stands where the host left it: ended, which it sees as paused.
bool PlayerVLC::isPlaying()
{
    return !isRearming() && m_pending != Pending::Pause && m_widget->isPlaying();
}

bool PlayerVLC::isStopped()
{
    return !isRearming() && m_widget->isStopped();
}

bool PlayerVLC::isPaused()
{
    return isRearming() || m_pending == Pending::Pause || m_widget->isPaused();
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
