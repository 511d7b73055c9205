/*
 * Keeps a play position without any media: the position is m_clockBaseMs while not playing, and
 * m_clockBaseMs plus the time m_clockRunning has measured while playing, capped at the length
 * given to loadVideo. A precise ticker reports TimeChanged while playing and turns reaching the
 * length into EndReached. Until loadVideo receives a positive length the state is Idle, and play
 * and seeks do nothing.
 */
#include "motion_only_player.h"

#include <algorithm>

MotionOnlyPlayer::MotionOnlyPlayer()
{
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(TickIntervalMs);
    QObject::connect(&m_ticker, &QTimer::timeout, this, [this] { onTick(); });
}

MotionOnlyPlayer::~MotionOnlyPlayer() = default;

std::int64_t MotionOnlyPlayer::clockNow() const
{
    if (m_state != State::Playing)
        return m_clockBaseMs;
    // Example: base 4990, 30 ms elapsed, length 5000 gives 5000.
    return std::min<std::int64_t>(m_lengthMs, m_clockBaseMs + m_clockRunning.elapsed());
}

void MotionOnlyPlayer::setState(State state, Event event)
{
    m_state = state;
    m_handlers.emitEvent(event);
}

void MotionOnlyPlayer::onTick()
{
    // A tick that arrives after playing has ended only stops the ticker.
    if (m_state != State::Playing) {
        m_ticker.stop();
        return;
    }
    const std::int64_t now = clockNow();
    if (now < m_lengthMs) {
        m_handlers.emitEvent(TimeChanged);
        return;
    }
    // The clock stays at the end until the next play, which starts over.
    m_ticker.stop();
    // Setting the base to the length keeps clockNow at the end once the state is no longer
    // Playing.
    m_clockBaseMs = m_lengthMs;
    m_state = State::EndReached;
    m_handlers.emitEvent(TimeChanged);
    m_handlers.emitEvent(EndReached);
}

void MotionOnlyPlayer::play()
{
    if (m_state != State::Ready && m_state != State::Paused && m_state != State::EndReached &&
        m_state != State::Stopped)
        return;
    // Playing from the end, or after a seek to exactly the length, starts over at 0.
    if (m_clockBaseMs >= m_lengthMs)
        m_clockBaseMs = 0;
    m_clockRunning.start();
    m_ticker.start();
    setState(State::Playing, Playing);
}

void MotionOnlyPlayer::pause()
{
    if (m_state != State::Playing)
        return;
    // The position must be read while the state is still Playing, because afterwards clockNow
    // returns only the base.
    m_clockBaseMs = clockNow();
    m_ticker.stop();
    setState(State::Paused, Paused);
}

void MotionOnlyPlayer::stop()
{
    if (m_state != State::Playing && m_state != State::Paused && m_state != State::EndReached)
        return;
    m_ticker.stop();
    m_clockBaseMs = 0;
    setState(State::Stopped, Stopped);
    m_handlers.emitEvent(TimeChanged);
}

void MotionOnlyPlayer::setCurrentTime(std::uint64_t timeMs)
{
    if (m_state == State::Idle)
        return;
    // Clamped to the length: a seek to 9000 ms on a 5000 ms length gives 5000.
    m_clockBaseMs = static_cast<std::int64_t>(
        std::min<std::uint64_t>(timeMs, static_cast<std::uint64_t>(m_lengthMs)));
    if (m_state == State::Playing) {
        m_clockRunning.start(); // the next tick reports the new position
        return;
    }
    // A seek back from the end turns EndReached into Paused without a Paused event; a seek to
    // exactly the length stays EndReached.
    if (m_state == State::EndReached && m_clockBaseMs < m_lengthMs)
        m_state = State::Paused;
    m_handlers.emitEvent(TimeChanged);
}

void MotionOnlyPlayer::setVolume(float fraction)
{
    m_volumePercent = volumePercentFromFraction(fraction);
}

void MotionOnlyPlayer::loadVideo(const QString& source, std::int64_t lengthMs)
{
    m_ticker.stop();
    m_path = source;
    m_clockBaseMs = 0;
    // A length of zero or less leaves the player Idle and reports Error instead of Loaded.
    if (lengthMs <= 0) {
        m_lengthMs = 0;
        setState(State::Idle, Error);
        return;
    }
    m_lengthMs = lengthMs;
    setState(State::Ready, Loaded);
    m_handlers.emitEvent(LengthChanged);
}

std::int64_t MotionOnlyPlayer::currentTime()
{
    return clockNow();
}

std::int64_t MotionOnlyPlayer::length()
{
    return m_lengthMs;
}

float MotionOnlyPlayer::volume()
{
    return volumeFractionFromPercent(m_volumePercent);
}

QString MotionOnlyPlayer::videoFile()
{
    return m_path;
}

bool MotionOnlyPlayer::isPlaying()
{
    return m_state == State::Playing;
}

// Like the internal player: anything that is not playing counts as both stopped and paused.
bool MotionOnlyPlayer::isStopped()
{
    return !isPlaying();
}

bool MotionOnlyPlayer::isPaused()
{
    return !isPlaying();
}

int MotionOnlyPlayer::videoWidth()
{
    return 0;
}

int MotionOnlyPlayer::videoHeight()
{
    return 0;
}

QWidget* MotionOnlyPlayer::videoWidget()
{
    return nullptr;
}

void MotionOnlyPlayer::setRenderMode(RenderMode) {}

IMediaPlayer2::RenderMode MotionOnlyPlayer::renderMode()
{
    return Normal;
}

void MotionOnlyPlayer::addEventHandler(const EventHandler& handler)
{
    m_handlers.add(handler);
}

FrameStatistics MotionOnlyPlayer::frameStatistics()
{
    return FrameStatistics();
}
