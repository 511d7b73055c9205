/*
 * Keeps the state the engine reports, each field set from the signals of the driver, loader,
 * receiver and notifier that the factory connects here. Playing, player name and movie uri are
 * signalled only when they change; a load result and a player's departure are signalled every
 * time. The time offset is not stored: it is read from and written to the driver.
 */
#include "rivelle/control_engine_status.h"

#include "engine_interfaces.h"

ControlEngineStatus::ControlEngineStatus(IRvPlatformDriver* driver, QObject* parent)
    : QObject(parent), m_driver(driver)
{
    connect(driver, &IRvPlatformDriver::timeOffsetChanged, this,
            &ControlEngineStatus::timeOffsetChanged);
    connect(driver, &IRvPlatformDriver::driverStarted, this, [this] { setMoviePlaying(true); });
    connect(driver, &IRvPlatformDriver::driverStopped, this, [this] { setMoviePlaying(false); });
}

void ControlEngineStatus::setMoviePlaying(bool playing)
{
    // The driver can emit stopped several times in a row, for example when disabled for a load and
    // again on a source's end; only a real change is signalled.
    if (playing == m_moviePlaying)
        return;
    m_moviePlaying = playing;
    emit moviePlayingChanged(playing);
}

double ControlEngineStatus::timeOffset() const
{
    return m_driver->timeOffset();
}

void ControlEngineStatus::onMotionLoaded(MotionAsyncLoader::FinishResult result, QString motionFile)
{
    m_loadResult = result;
    m_motionFilePath = motionFile;
    emit motionFilePathLoaded(result, motionFile);
}

void ControlEngineStatus::onMediaPlayerLaunched(QString playerName)
{
    if (playerName == m_playerName)
        return;
    m_playerName = playerName;
    emit mediaPlayerConnected(playerName);
}

void ControlEngineStatus::onMediaPlayerClosed()
{
    // Clearing the name lets the next launch of the same player announce itself again.
    m_playerName.clear();
    emit mediaPlayerDisconnected();
}

void ControlEngineStatus::onMovieChanged(QString movieUri, qint64 mediaLength)
{
    Q_UNUSED(mediaLength)
    if (movieUri == m_movieUri)
        return;
    m_movieUri = movieUri;
    emit movieChanged(movieUri);
}

void ControlEngineStatus::onTimeOffsetChanged(double timeOffset)
{
    // The driver ignores offsets that are not finite or unchanged; a real change comes back
    // through timeOffsetChanged.
    m_driver->setTimeOffset(timeOffset);
}
