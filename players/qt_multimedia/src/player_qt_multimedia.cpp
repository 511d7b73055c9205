/*
 * Wraps a QMediaPlayer that draws into a VideoFrameWidget and turns its state, status, duration
 * and error signals into the host's events. loadVideo blocks in a nested event loop until Qt
 * settles on the new media. While m_loading is set, the tick, state, status and duration handlers
 * do nothing, and an error only sets m_loadFailed, so the load ends with a single Loaded or Error.
 * Positions handed out come from m_position, which is fed Qt's position on each tick and moved by
 * seeks, stops and the end. m_endReported makes the end go out once and makes the next play or
 * stop start over from zero.
 */
#include "player_qt_multimedia.h"
#include "video_frame_widget.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QUrl>
#include <QVideoSurfaceFormat>

#include <algorithm>

// m_alive is shared so that a copy held across a nested event loop can still be read after this
// object is deleted.
PlayerQtMultimedia::PlayerQtMultimedia()
    : m_widget(new VideoFrameWidget()),
      m_player(new QMediaPlayer(this, QMediaPlayer::VideoSurface)),
      m_alive(std::make_shared<bool>(true))
{
    m_monotonic.start();
    m_player->setVideoOutput(m_widget->surface());
    m_player->setVolume(m_volumePercent);

    connect(m_player, &QMediaPlayer::stateChanged, this,
            [this](QMediaPlayer::State state) { onStateChanged(state); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { onMediaStatusChanged(status); });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 durationMs) { onDurationChanged(durationMs); });
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this] { onError(); });
    connect(m_player, &QMediaPlayer::metaDataAvailableChanged, this, [this] { updateVideoSize(); });
    connect(m_player, QOverload<>::of(&QMediaObject::metaDataChanged), this,
            [this] { updateVideoSize(); });

    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(TickIntervalMs);
    connect(&m_ticker, &QTimer::timeout, this, [this] { onTick(); });
    // The ticker runs for the player's whole life; onTick ignores ticks while loading or without
    // media.
    m_ticker.start();
}

PlayerQtMultimedia::~PlayerQtMultimedia()
{
    *m_alive = false;
    // Marking the player dead and quitting the open load loop lets waitForLoad return, see the
    // flag and leave without touching members.
    if (m_loadLoop)
        m_loadLoop->quit();
    m_ticker.stop();
    // The pipeline goes before the widget it draws into.
    m_player->disconnect(this);
    delete m_player;
    delete m_widget;
}

bool PlayerQtMultimedia::isUsable() const
{
    return m_player->isAvailable();
}

bool PlayerQtMultimedia::waitForLoad()
{
    // Qt keeps reporting the error of an earlier media until it gets round to clearing it, so
    // only an error signalled during this load counts.
    auto settled = [this] {
        // Loaded, buffering and buffered media count as ready and invalid media as failed; any
        // other status keeps the wait going.
        if (m_loadFailed)
            return true;
        switch (m_player->mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::InvalidMedia:
            return true;
        default:
            return false;
        }
    };
    if (!settled()) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto check = [&] {
            if (settled())
                loop.quit();
        };
        const auto statusConnection =
            connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop, check);
        const auto errorConnection = connect(
            m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &loop, check);
        timeout.start(LoadTimeoutMs);
        // m_loadLoop names the innermost open load loop, which the destructor quits; the outer one
        // is put back afterwards.
        QEventLoop* outerLoop = m_loadLoop;
        m_loadLoop = &loop;
        // The flag is copied before exec so that it stays readable even if the player is deleted
        // inside the loop.
        const std::shared_ptr<bool> alive = m_alive;
        // No user input meanwhile: a click must not reach the host while its load is open.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!*alive)
            return false;
        m_loadLoop = outerLoop;
        disconnect(statusConnection);
        disconnect(errorConnection);
        // Still unsettled after the loop means the LoadTimeoutMs timer ended it.
        if (!settled()) {
            qWarning("PlayerQtMultimedia: %s did not load within %d ms", qUtf8Printable(m_path),
                     LoadTimeoutMs);
            return false;
        }
    }
    if (m_loadFailed || m_player->mediaStatus() == QMediaPlayer::InvalidMedia) {
        qWarning("PlayerQtMultimedia: cannot play %s: %s", qUtf8Printable(m_path),
                 qUtf8Printable(m_player->errorString()));
        return false;
    }
    return true;
}

void PlayerQtMultimedia::dropMedia()
{
    // Empty media releases the old file. Length, size, tracker and the widget's picture are reset
    // with it.
    m_player->setMedia(QMediaContent());
    m_hasMedia = false;
    m_lengthMs = 0;
    m_position.setLengthMs(0);
    m_videoSize = QSize();
    m_widget->clear();
}

void PlayerQtMultimedia::loadVideo(const QString& source, std::int64_t)
{
    // Each load takes a new generation. If a load started from inside this load's loop finishes
    // first, for example load 2 finishing while load 1 waits, load 1 sees 1 ≠ 2 and returns
    // without reporting anything.
    const unsigned generation = ++m_loadGeneration;
    const std::shared_ptr<bool> alive = m_alive;
    m_path = source;
    m_loading = true;
    m_endReported = false;
    // m_loading is already set, so the state change this stop causes is not reported as Stopped
    // while it is handled during the load.
    m_player->stop();
    dropMedia();
    m_position.setRunning(false, nowMs());
    m_position.jumpTo(0, nowMs());

    const QFileInfo file(source);
    bool loaded = false;
    // An unreadable path never reaches Qt; loaded stays false and Error is reported.
    if (!file.isFile() || !file.isReadable()) {
        qWarning("PlayerQtMultimedia: cannot read %s", qUtf8Printable(source));
    } else {
        // Cleared before setMedia, so only an error signalled during this load fails it.
        m_loadFailed = false;
        m_player->setMedia(QUrl::fromLocalFile(file.absoluteFilePath()));
        loaded = waitForLoad();
        if (!*alive || generation != m_loadGeneration)
            return; // destroyed meanwhile, or a newer load has reported already
    }
    m_loading = false;
    if (!loaded) {
        dropMedia();
        m_handlers.emitEvent(Error);
        return;
    }
    m_hasMedia = true;
    // Qt may not know the duration yet. A negative duration is clamped to 0, and LengthChanged
    // waits for onDurationChanged.
    m_lengthMs = std::max<qint64>(0, m_player->duration());
    m_position.setLengthMs(m_lengthMs);
    updateVideoSize();
    m_player->setVolume(m_volumePercent);
    m_handlers.emitEvent(Loaded);
    if (m_lengthMs > 0)
        m_handlers.emitEvent(LengthChanged);
}

void PlayerQtMultimedia::onTick()
{
    if (m_loading || !m_hasMedia)
        return;
    const std::int64_t now = nowMs();
    m_position.observe(m_player->position(), now);
    // Position is observed on every tick, but TimeChanged goes out only while Qt is playing.
    if (m_player->state() == QMediaPlayer::PlayingState)
        m_handlers.emitEvent(TimeChanged);
}

void PlayerQtMultimedia::onStateChanged(QMediaPlayer::State state)
{
    if (m_loading || !m_hasMedia)
        return;
    // The tracker advances only in Qt's playing state.
    m_position.setRunning(state == QMediaPlayer::PlayingState, nowMs());
    switch (state) {
    case QMediaPlayer::PlayingState:
        m_endReported = false;
        m_handlers.emitEvent(Playing);
        break;
    case QMediaPlayer::PausedState:
        m_handlers.emitEvent(Paused);
        break;
    case QMediaPlayer::StoppedState:
        // Qt stops at the end of the media too; that is reported as the end alone.
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
            reportEnd();
            break;
        }
        // A stop that is not the end rewinds to 0 and reports Stopped, then TimeChanged.
        m_position.jumpTo(0, nowMs());
        m_handlers.emitEvent(Stopped);
        m_handlers.emitEvent(TimeChanged);
        break;
    }
}

void PlayerQtMultimedia::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (m_loading || !m_hasMedia)
        return;
    if (status == QMediaPlayer::EndOfMedia)
        reportEnd();
}

void PlayerQtMultimedia::reportEnd()
{
    // Both the stopped state and the EndOfMedia status lead here; the flag makes the end go out
    // once.
    if (m_endReported)
        return;
    m_endReported = true;
    const std::int64_t now = nowMs();
    m_position.setRunning(false, now);
    // The end is never before a time already handed out.
    const std::int64_t endMs = m_lengthMs > 0 ? m_lengthMs : m_player->position();
    // Example: length 5000 with the tracker already at 5010 ends at 5010. Without a known length,
    // Qt's position is used.
    m_position.jumpTo(std::max(endMs, m_position.positionAt(now)), now);
    m_handlers.emitEvent(TimeChanged);
    m_handlers.emitEvent(EndReached);
}

void PlayerQtMultimedia::onDurationChanged(qint64 durationMs)
{
    // Non-positive and unchanged durations are ignored, so LengthChanged means a real change.
    if (m_loading || !m_hasMedia || durationMs <= 0 || durationMs == m_lengthMs)
        return;
    m_lengthMs = durationMs;
    m_position.setLengthMs(m_lengthMs);
    m_handlers.emitEvent(LengthChanged);
}

void PlayerQtMultimedia::onError()
{
    // During a load the error only marks the load as failed, for waitForLoad to report.
    if (m_loading) {
        m_loadFailed = true;
        return;
    }
    if (!m_hasMedia)
        return;
    qWarning("PlayerQtMultimedia: playing %s failed: %s", qUtf8Printable(m_path),
             qUtf8Printable(m_player->errorString()));
    m_handlers.emitEvent(Error);
}

void PlayerQtMultimedia::updateVideoSize()
{
    const QSize size = m_player->metaData(QMediaMetaData::Resolution).toSize();
    // Without a usable resolution tag, the size found earlier is kept.
    if (size.isValid() && !size.isEmpty())
        m_videoSize = size;
    // Qt gives the turn counterclockwise (a portrait phone video reads 270).
    const int counterclockwise = m_player->metaData(QMediaMetaData::Orientation).toInt();
    // Example: 270 counterclockwise becomes 90 clockwise, and no turn (0) is passed on as 360.
    m_widget->setClockwiseDegrees(360 - counterclockwise);
}

void PlayerQtMultimedia::play()
{
    if (!m_hasMedia)
        return;
    if (m_endReported)
        m_position.jumpTo(0, nowMs()); // Qt starts over from the beginning
    m_player->play();
}

void PlayerQtMultimedia::pause()
{
    // Pausing anything but a playing player does nothing.
    if (m_hasMedia && m_player->state() == QMediaPlayer::PlayingState)
        m_player->pause();
}

void PlayerQtMultimedia::stop()
{
    if (!m_hasMedia)
        return;
    // Qt still has a state to leave, so Stopped is reported from onStateChanged.
    if (m_player->state() != QMediaPlayer::StoppedState) {
        m_player->stop(); // reported when Qt's state changes
        return;
    }
    // Qt has already stopped at the end and keeps its position there.
    if (!m_endReported)
        return;
    // After a reported end, Qt's state does not change on stop, so Qt and the tracker are rewound
    // here and Stopped is sent directly; a second stop finds the flag clear and does nothing.
    m_endReported = false;
    m_player->setPosition(0);
    m_position.jumpTo(0, nowMs());
    m_handlers.emitEvent(Stopped);
    m_handlers.emitEvent(TimeChanged);
}

void PlayerQtMultimedia::setCurrentTime(std::uint64_t timeMs)
{
    if (!m_hasMedia)
        return;
    // Values past INT64_MAX are clamped before the cast, then to the length when it is known: 9000
    // on a 5000 ms length gives 5000.
    std::int64_t targetMs = static_cast<std::int64_t>(
        std::min<std::uint64_t>(timeMs, static_cast<std::uint64_t>(INT64_MAX)));
    if (m_lengthMs > 0)
        targetMs = std::min(targetMs, m_lengthMs);
    m_player->setPosition(targetMs);
    m_position.jumpTo(targetMs, nowMs());
    m_endReported = false; // play goes on from here, not from the start
    // While playing, the next tick reports the new time.
    if (m_player->state() != QMediaPlayer::PlayingState)
        m_handlers.emitEvent(TimeChanged);
}

void PlayerQtMultimedia::setVolume(float fraction)
{
    m_volumePercent = volumePercentFromFraction(fraction);
    m_player->setVolume(m_volumePercent);
}

std::int64_t PlayerQtMultimedia::currentTime()
{
    if (!m_hasMedia)
        return 0;
    return m_position.positionAt(nowMs());
}

std::int64_t PlayerQtMultimedia::length()
{
    return m_lengthMs;
}

float PlayerQtMultimedia::volume()
{
    // Read back from Qt rather than from the stored percentage.
    return volumeFractionFromPercent(m_player->volume());
}

QString PlayerQtMultimedia::videoFile()
{
    return m_path;
}

bool PlayerQtMultimedia::isPlaying()
{
    return m_hasMedia && m_player->state() == QMediaPlayer::PlayingState;
}

bool PlayerQtMultimedia::isStopped()
{
    // Without media the player counts as stopped but as neither playing nor paused.
    return !m_hasMedia || m_player->state() == QMediaPlayer::StoppedState;
}

bool PlayerQtMultimedia::isPaused()
{
    return m_hasMedia && m_player->state() == QMediaPlayer::PausedState;
}

QSize PlayerQtMultimedia::videoSize() const
{
    if (!m_hasMedia)
        return QSize(0, 0);
    const QSize frame = m_widget->frameSize();
    // Once frames arrive, their decoded size wins over the size from the metadata.
    return frame.isEmpty() ? m_videoSize : frame;
}

double PlayerQtMultimedia::frameRate() const
{
    bool known = false;
    const double rate = m_player->metaData(QMediaMetaData::VideoFrameRate).toDouble(&known);
    if (known && rate > 0)
        return rate;
    // GStreamer's back-end leaves that tag out; the frames' format handed to our surface has it.
    const QAbstractVideoSurface* surface = m_widget->surface();
    // Before any frame format reaches the surface, the rate reads 0.
    return surface->isActive() ? surface->surfaceFormat().frameRate() : 0;
}

int PlayerQtMultimedia::videoWidth()
{
    // The clamp turns an invalid QSize, such as the empty one left by dropMedia at -1×-1, into 0.
    return std::max(0, videoSize().width());
}

int PlayerQtMultimedia::videoHeight()
{
    return std::max(0, videoSize().height());
}

QWidget* PlayerQtMultimedia::videoWidget()
{
    return m_widget;
}

// The render mode is ignored; renderMode always reads Normal.
void PlayerQtMultimedia::setRenderMode(RenderMode) {}

IMediaPlayer2::RenderMode PlayerQtMultimedia::renderMode()
{
    return Normal;
}

void PlayerQtMultimedia::addEventHandler(const EventHandler& handler)
{
    m_handlers.add(handler);
}

FrameStatistics PlayerQtMultimedia::frameStatistics()
{
    return FrameStatistics(); // Qt Multimedia keeps its decoders' counts to itself
}
