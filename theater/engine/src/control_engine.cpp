/*
 * Runs the watchdog, the platform driver and the media receiver each on a worker thread and passes
 * the user's settings to the driver. start() launches the three threads, and only on its first
 * call. Shaping, parking, hand moves and axis trims are queued to the driver's thread, so they run
 * there in the order they were called. setRigOutputs instead calls the driver directly on the
 * caller's thread.
 */
#include "control_engine.h"

#include "media_change_notifier.h"
#include "rivelle/motion_async_loader.h"

#include <QThread>

ControlEngine::ControlEngine(IMediaDataReceiver* receiver, IRvPlatformDriver* driver,
                             IWatchDog* watchDog, MediaChangeNotifier* notifier,
                             ControlEngineStatus* status, MotionAsyncLoader* loader,
                             std::unique_ptr<SeatRing> seatRing, QObject* parent)
    : IControlEngine(parent), m_seatRing(std::move(seatRing)), m_notifier(notifier),
      m_watchDogThread(std::make_unique<Ostra::WorkerThread<IWatchDog>>(watchDog)),
      m_driverThread(std::make_unique<Ostra::WorkerThread<IRvPlatformDriver>>(driver)),
      m_receiverThread(std::make_unique<Ostra::WorkerThreadEx<IMediaDataReceiver>>(receiver)),
      m_status(status), m_loader(loader)
{
    // The watchdog's timer must be stopped on its own thread: do it as that thread ends.
    connect(m_watchDogThread->thread(), &QThread::finished, watchDog, &IWatchDog::stop,
            Qt::DirectConnection);
}

ControlEngine::~ControlEngine() = default;

void ControlEngine::start()
{
    // The flag makes a second call return at once, so no worker thread is started twice.
    if (m_started)
        return;
    m_started = true;
    m_watchDogThread->start();
    m_driverThread->start();
    m_receiverThread->start();
}

// The driver is the context object of a queued invocation, so the lambda runs in the event loop of
// the driver's thread. Calls posted from one thread keep their order. The call is moved into the
// lambda and runs there against the driver.
void ControlEngine::onDriver(std::function<void(IRvPlatformDriver&)> call)
{
    IRvPlatformDriver* driver = m_driverThread->worker();
    QMetaObject::invokeMethod(
        driver, [driver, call = std::move(call)] { call(*driver); }, Qt::QueuedConnection);
}

void ControlEngine::setShaping(const SDK::ShapingSettings& settings)
{
    onDriver([settings](IRvPlatformDriver& driver) { driver.setShaping(settings); });
}

void ControlEngine::setParked(bool parked)
{
    onDriver([parked](IRvPlatformDriver& driver) { driver.setParked(parked); });
}

void ControlEngine::moveByHand(const SDK::TelemetryRecord& target)
{
    onDriver([target](IRvPlatformDriver& driver) { driver.moveByHand(target); });
}

void ControlEngine::releaseHand()
{
    onDriver([](IRvPlatformDriver& driver) { driver.releaseHand(); });
}

void ControlEngine::setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs)
{
    // This call is not queued: the driver's setRigOutputs runs on whichever thread calls this
    // method.
    m_driverThread->worker()->setRigOutputs(std::move(outputs));
}

void ControlEngine::setAxisAdjustments(const SDK::AxisAdjustments& adjustments)
{
    // This queues the call to the driver's thread the same way onDriver does, so trims keep their
    // order relative to the other queued driver calls.
    IRvPlatformDriver* driver = m_driverThread->worker();
    QMetaObject::invokeMethod(
        driver, [driver, adjustments] { driver->setAxisAdjustments(adjustments); },
        Qt::QueuedConnection);
}
