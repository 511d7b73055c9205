/*
 * Builds the engine's parts around one track storage and wires their signals so that records flow
 * from the receiver to the driver and, through the notifier, to the loader, while the driver's
 * start, stop and progress drive the watchdog. The parts are made without Qt parents and handed to
 * the engine, which owns them. The loader's two blocking connections make it wait on the driver's
 * thread: the driver is disabled before a load begins and re-enabled before anyone else hears the
 * result.
 */
#include "rivelle/control_engine.h"

#include "control_engine.h"
#include "media_change_notifier.h"
#include "media_data_receiver.h"
#include "rivelle/rivelle_context.h"
#include "rv_platform_driver.h"
#include "sdk/telemetry_sender.h"
#include "timer_watch_dog.h"

EngineBlockNames EngineBlockNames::standard()
{
    return EngineBlockNames{kMediaDataBlockName, SDK::kTelemetryBlockName};
}

void registerEngineMetaTypes()
{
    // Both types travel through queued connections between the parts' threads, so they are
    // registered before any of those connections is made.
    qRegisterMetaType<MediaData>("MediaData");
    qRegisterMetaType<MotionAsyncLoader::FinishResult>("MotionAsyncLoader::FinishResult");
}

ControlEngineFactory::ControlEngineFactory(EngineBlockNames blockNames)
    : m_blockNames(std::move(blockNames))
{
}

std::unique_ptr<IControlEngine> ControlEngineFactory::create(IRivelleContext* appContext,
                                                             SDK::ITrackStorage& storage)
{
    registerEngineMetaTypes();
    // The engine owns the loader, not the context: the context's Qt children go only after the
    // storage it owns.
    auto* loader = new MotionAsyncLoader(storage);
    auto* receiver = new MediaDataReceiver(m_blockNames.mediaData);
    auto seatRing = std::make_unique<SeatRing>();
    // The driver only borrows the ring; the engine owns it and destroys it after the driver's
    // sender that fills it.
    auto* driver = new RvPlatformDriver(storage, m_blockNames.telemetry, seatRing.get());
    auto* watchDog = new TimerWatchDog(TimerWatchDog::kTimeoutMs, TimerWatchDog::kCheckIntervalMs);
    auto* notifier = new MediaChangeNotifier;
    // The status reads and sets the time offset through the driver, and it listens to the driver's
    // started, stopped and offset signals from its own constructor.
    auto* status = new ControlEngineStatus(driver);

    // Blocking: aboutToLoad returns only once the driver has stopped following, so no load touches
    // the storage while the path is still read for a position.
    QObject::connect(loader, &MotionAsyncLoader::aboutToLoad, driver,
                     &IRvPlatformDriver::disableDriver, Qt::BlockingQueuedConnection);
    QObject::connect(loader, &MotionAsyncLoader::finished, driver, &IRvPlatformDriver::enableDriver,
                     Qt::BlockingQueuedConnection);
    // Connected after the driver's blocking slot, so the status learns the result only once the
    // driver runs again.
    QObject::connect(loader, &MotionAsyncLoader::finished, status,
                     &ControlEngineStatus::onMotionLoaded);
    QObject::connect(receiver, &IMediaDataReceiver::dataSourceLaunched, status,
                     &ControlEngineStatus::onMediaPlayerLaunched);
    QObject::connect(receiver, &IMediaDataReceiver::closingDataSource, status,
                     &ControlEngineStatus::onMediaPlayerClosed);
    QObject::connect(receiver, &IMediaDataReceiver::dataReceived, notifier,
                     &MediaChangeNotifier::onDataChanged);
    // A cut uri goes only to the loader: the status keeps the movie uri it had before.
    QObject::connect(notifier, &MediaChangeNotifier::mediaChanged, loader,
                     &MotionAsyncLoader::onLoadMotionRequest);
    QObject::connect(notifier, &MediaChangeNotifier::mediaChanged, status,
                     &ControlEngineStatus::onMovieChanged);
    QObject::connect(notifier, &MediaChangeNotifier::mediaPathTooLong, loader,
                     &MotionAsyncLoader::onMediaPathTooLong);
    // Without a context, no load is requested by hand and nobody outside the engine hears the load
    // result.
    if (appContext) {
        QObject::connect(loader, &MotionAsyncLoader::finished, appContext,
                         &IRivelleContext::onMotionLoaded);
        QObject::connect(appContext, &IRivelleContext::loadMotionPathRequest, loader,
                         &MotionAsyncLoader::onLoadMotionRequest);
    }
    // The driver gets every record unfiltered; only the notifier holds back repeats and records
    // whose length is still unknown.
    QObject::connect(receiver, &IMediaDataReceiver::dataReceived, driver,
                     &IRvPlatformDriver::onDataChanged);
    QObject::connect(receiver, &IMediaDataReceiver::currentSourceEnded, driver,
                     &IRvPlatformDriver::onSourceEnded);
    if (appContext)
        QObject::connect(receiver, &IMediaDataReceiver::closingDataSource, appContext,
                         &IRivelleContext::onPlayerPluginClosing);
    // The watchdog runs only while the driver follows a playing movie, and each playing record
    // restarts its count.
    QObject::connect(driver, &IRvPlatformDriver::driverStarted, watchDog, &IWatchDog::start);
    QObject::connect(driver, &IRvPlatformDriver::driverStopped, watchDog, &IWatchDog::stop);
    QObject::connect(driver, &IRvPlatformDriver::driverInProgress, watchDog, &IWatchDog::reset);
    QObject::connect(watchDog, &IWatchDog::timeout, driver, &IRvPlatformDriver::onTimeout);

    // The caller owns the engine alone: a Qt parent would delete it a second time.
    return std::make_unique<ControlEngine>(receiver, driver, watchDog, notifier, status, loader,
                                           std::move(seatRing), nullptr);
}
