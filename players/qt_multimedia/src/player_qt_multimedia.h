#pragma once
// The player over Qt Multimedia (QMediaPlayer drawing into a QVideoWidget; GStreamer on Linux).
// Loads are made synchronous, like the other modules: loadVideo waits, in a local event loop,
// until the media is ready or refused. A 10 ms timer on the creating thread reports the time
// while playing; Qt's own state signals become the state events.
#include "smooth_position.h"

#include "players/event_handler_list.h"
#include "players/imedia_player2.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <memory>

class QEventLoop;
class VideoFrameWidget;

class PlayerQtMultimedia : public QObject, public IMediaPlayer2
{
public:
    PlayerQtMultimedia();
    ~PlayerQtMultimedia() override;

    // False when Qt Multimedia has no media player back-end on this machine.
    bool isUsable() const;

    void play() override;
    void pause() override;
    void stop() override;
    void setCurrentTime(std::uint64_t timeMs) override;
    void setVolume(float fraction) override;
    void loadVideo(const QString& source, std::int64_t lengthMs) override;
    std::int64_t currentTime() override;
    std::int64_t length() override;
    float volume() override;
    QString videoFile() override;
    bool isPlaying() override;
    bool isStopped() override;
    bool isPaused() override;
    int videoWidth() override;
    // The loaded movie's frames per second from its metadata or its frames' format (the
    // "PlayerFrameRate" export); 0 when the back-end does not tell it.
    double frameRate() const;
    int videoHeight() override;
    QWidget* videoWidget() override;
    void setRenderMode(RenderMode mode) override;
    RenderMode renderMode() override;
    void addEventHandler(const EventHandler& handler) override;
    FrameStatistics frameStatistics() override;

    static constexpr int TickIntervalMs = 10;
    static constexpr int LoadTimeoutMs = 15000;

private:
    bool waitForLoad();
    void dropMedia();
    void onTick();
    void onStateChanged(QMediaPlayer::State state);
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onDurationChanged(qint64 durationMs);
    void onError();
    void reportEnd();
    void updateVideoSize();
    QSize videoSize() const;
    std::int64_t nowMs() const { return m_monotonic.elapsed(); }

    VideoFrameWidget* m_widget;
    QMediaPlayer* m_player;
    QTimer m_ticker;
    EventHandlerList m_handlers;
    QString m_path;
    bool m_hasMedia = false;
    bool m_loading = false;    // Qt's signals are not events while a load waits
    bool m_loadFailed = false; // Qt signalled an error during the running load
    bool m_endReported = false;
    std::int64_t m_lengthMs = 0;
    QSize m_videoSize;
    int m_volumePercent = 100;
    QElapsedTimer m_monotonic;
    SmoothPosition m_position;
    QEventLoop* m_loadLoop = nullptr; // the running load's wait, ended early by the destructor
    unsigned m_loadGeneration = 0;    // a load started inside another's wait supersedes it
    std::shared_ptr<bool> m_alive;    // false once destroyed: a waiting load must not go on
};
