#pragma once
// What the user interface shows about the engine: the connected player, the motion file and
// its load result, and the user's time offset.
#include "rivelle/motion_async_loader.h"

#include <QObject>
#include <QString>

class IRvPlatformDriver;

class ControlEngineStatus : public QObject
{
    Q_OBJECT
public:
    // The driver is not owned and must outlive the status.
    explicit ControlEngineStatus(IRvPlatformDriver* driver, QObject* parent = nullptr);

    MotionAsyncLoader::FinishResult loadResult() const { return m_loadResult; }
    QString playerName() const { return m_playerName; }
    QString motionFilePath() const { return m_motionFilePath; }
    double timeOffset() const; // milliseconds, read from the driver
    // A movie drives the seat (it plays at normal speed and the seat is not parked).
    bool isMoviePlaying() const { return m_moviePlaying; }
    // The uri of the movie playing now or last (empty before the first).
    QString movieUri() const { return m_movieUri; }

signals:
    void timeOffsetChanged(double timeOffset);
    void motionFilePathLoaded(MotionAsyncLoader::FinishResult result, QString filePath);
    void mediaPlayerConnected(QString playerName);
    void mediaPlayerDisconnected();
    void moviePlayingChanged(bool playing);
    void movieChanged(QString movieUri);

public slots:
    void onMotionLoaded(MotionAsyncLoader::FinishResult result, QString motionFile);
    void onMediaPlayerLaunched(QString playerName);
    void onMediaPlayerClosed();
    void onTimeOffsetChanged(double timeOffset);
    void onMovieChanged(QString movieUri, qint64 mediaLength);

private:
    QString m_motionFilePath;
    QString m_playerName;
    MotionAsyncLoader::FinishResult m_loadResult = MotionAsyncLoader::NoResult;
    void setMoviePlaying(bool playing);

    IRvPlatformDriver* m_driver;
    bool m_moviePlaying = false;
    QString m_movieUri;
};
