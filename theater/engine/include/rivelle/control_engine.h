#pragma once
// Rivelle's control engine: follows the current player's playback records, asks for the motion
// path when the movie changes, and while the movie plays at normal speed sends the platform a
// position every 10 ms.
#include "rivelle/control_engine_status.h"
#include "rivelle/seat_ring.h"
#include "sdk/axis_adjustments.h"
#include "sdk/motion_shaper.h"
#include "sdk/rig_outputs.h"

#include <QObject>

#include <memory>
#include <string>

class IRivelleContext;
namespace SDK {
class ITrackStorage;
}

class IControlEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IControlEngine() override = default;

    // Starts the watchdog's, the driver's and the receiver's threads; call once.
    virtual void start() = 0;
    virtual ControlEngineStatus* status() const = 0;
    // The motion shaping choice; the sender takes it up at its next pass. Any thread.
    virtual void setShaping(const SDK::ShapingSettings& settings) = 0;
    // The outputs for home-built rigs (none: nullptr); the next record goes to them. Any thread.
    virtual void setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs) = 0;
    // The rider's per-axis trim; the sender takes it up at its next pass. Any thread.
    virtual void setAxisAdjustments(const SDK::AxisAdjustments& adjustments) = 0;
    // Park and test (any thread; the driver takes them up in order). Parked, the seat goes to
    // rest and stays there whatever the players do until un-parked.
    virtual void setParked(bool parked) = 0;
    // Moves the seat to target by hand while no movie plays and the seat is not parked
    // (otherwise nothing happens); releaseHand() takes it back to rest.
    virtual void moveByHand(const SDK::TelemetryRecord& target) = 0;
    virtual void releaseHand() = 0;
    // What the sender really sent, for a live view (rivelle/seat_ring.h).
    virtual SeatRing& seatRing() = 0;
};

class IControlEngineFactory
{
public:
    virtual ~IControlEngineFactory() = default;
    // The engine and its motion path loader, wired to appContext, read and fill storage, which
    // must outlive the engine; destroying the engine finishes a running load.
    virtual std::unique_ptr<IControlEngine> create(IRivelleContext* appContext,
                                                   SDK::ITrackStorage& storage) = 0;
};

// The shared memory blocks the engine talks through; tests give their own names.
struct EngineBlockNames
{
    std::string mediaData; // playback records from the players
    std::string telemetry; // position records for the platform manager
    static EngineBlockNames standard();
};

class ControlEngineFactory : public IControlEngineFactory
{
public:
    explicit ControlEngineFactory(EngineBlockNames blockNames = EngineBlockNames::standard());
    std::unique_ptr<IControlEngine> create(IRivelleContext* appContext,
                                           SDK::ITrackStorage& storage) override;

private:
    EngineBlockNames m_blockNames;
};

// Registers "MediaData" and "MotionAsyncLoader::FinishResult" for queued connections. The
// factory calls it; a program that queues these types before creating an engine calls it first.
void registerEngineMetaTypes();
