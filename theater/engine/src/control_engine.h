#pragma once
#include "rivelle/control_engine.h"

#include "engine_interfaces.h"
#include "ostra/worker_thread.h"

#include <functional>
#include <memory>

class MediaChangeNotifier;
class MotionAsyncLoader;

class ControlEngine : public IControlEngine
{
    Q_OBJECT
public:
    // Takes ownership of every part.
    ControlEngine(IMediaDataReceiver* receiver, IRvPlatformDriver* driver, IWatchDog* watchDog,
                  MediaChangeNotifier* notifier, ControlEngineStatus* status,
                  MotionAsyncLoader* loader, std::unique_ptr<SeatRing> seatRing, QObject* parent);
    ~ControlEngine() override;

    void start() override;
    ControlEngineStatus* status() const override { return m_status.get(); }
    void setShaping(const SDK::ShapingSettings& settings) override;
    void setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs) override;
    void setAxisAdjustments(const SDK::AxisAdjustments& adjustments) override;
    void setParked(bool parked) override;
    void moveByHand(const SDK::TelemetryRecord& target) override;
    void releaseHand() override;
    SeatRing& seatRing() override { return *m_seatRing; }

private:
    // Runs call on the driver's thread, after what was asked before.
    void onDriver(std::function<void(IRvPlatformDriver&)> call);

    // Members are destroyed bottom-up: status, receiver, driver, watchdog, notifier, and the
    // ring the driver's sender fills last.
    std::unique_ptr<SeatRing> m_seatRing;
    std::unique_ptr<MediaChangeNotifier> m_notifier;
    std::unique_ptr<Ostra::WorkerThread<IWatchDog>> m_watchDogThread;
    std::unique_ptr<Ostra::WorkerThread<IRvPlatformDriver>> m_driverThread;
    std::unique_ptr<Ostra::WorkerThreadEx<IMediaDataReceiver>> m_receiverThread;
    std::unique_ptr<ControlEngineStatus> m_status;
    // Goes first: a running load is finished while the track storage it fills still exists
    // (the storage's owner deletes it after the engine).
    std::unique_ptr<MotionAsyncLoader> m_loader;
    bool m_started = false;
};
