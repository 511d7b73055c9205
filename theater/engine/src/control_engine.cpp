#include "control_engine.h"

#include "media_change_notifier.h"
#include "rivelle/motion_async_loader.h"

#include <QThread>

ControlEngine::ControlEngine(IMediaDataReceiver* receiver, IRvPlatformDriver* driver,
                             IWatchDog* watchDog, MediaChangeNotifier* notifier,
                             ControlEngineStatus* status, MotionAsyncLoader* loader,
                             QObject* parent)
    : IControlEngine(parent), m_notifier(notifier),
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
    if (m_started)
        return;
    m_started = true;
    m_watchDogThread->start();
    m_driverThread->start();
    m_receiverThread->start();
}

void ControlEngine::setShaping(const SDK::ShapingSettings& settings)
{
    IRvPlatformDriver* driver = m_driverThread->worker();
    QMetaObject::invokeMethod(
        driver, [driver, settings] { driver->setShaping(settings); }, Qt::QueuedConnection);
}

void ControlEngine::setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs)
{
    m_driverThread->worker()->setRigOutputs(std::move(outputs));
}

void ControlEngine::setAxisAdjustments(const SDK::AxisAdjustments& adjustments)
{
    IRvPlatformDriver* driver = m_driverThread->worker();
    QMetaObject::invokeMethod(
        driver, [driver, adjustments] { driver->setAxisAdjustments(adjustments); },
        Qt::QueuedConnection);
}
