#pragma once
// The engine's parts as the factory wires them; each runs on the thread named beside it.
#include "media/media_data_metatype.h"
#include "sdk/axis_adjustments.h"
#include "sdk/motion_shaper.h"
#include "sdk/rig_outputs.h"

#include <QObject>
#include <QString>

#include <memory>

// Reads playback records in its own thread (blocked in exec() until stopAsync()).
class IMediaDataReceiver : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isRunning() const = 0;

signals:
    void dataReceived(MediaData data);
    void closingDataSource();
    void dataSourceLaunched(QString name);
    // The followed player closed or its process is gone: what it started must stop.
    void currentSourceEnded();

public slots:
    virtual void exec() = 0;
    virtual void stopAsync() = 0;
};

class IMediaDataConsumer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void onDataChanged(MediaData data) = 0;
};

// Turns playing records into a position every 10 ms (driver thread plus its sender thread).
class IRvPlatformDriver : public IMediaDataConsumer
{
    Q_OBJECT
public:
    using IMediaDataConsumer::IMediaDataConsumer;
    // Call on the driver's thread; the sender takes it up at its next pass.
    virtual void setShaping(const SDK::ShapingSettings& settings) = 0;
    // Any thread: the outputs for home-built rigs that get each record after the block (none:
    // nullptr), from the next record on.
    virtual void setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs) = 0;
    // Call on the driver's thread; the sender takes it up at its next pass.
    virtual void setAxisAdjustments(const SDK::AxisAdjustments& adjustments) = 0;
    // Parked, the seat goes to rest (under the shaping limits when shaping is on) and stays
    // there whatever the players do; un-parked, a movie playing meanwhile is followed again.
    virtual void setParked(bool parked) = 0;
    // Moves the seat by hand (the settings' test page) while no movie plays and the seat is not
    // parked; refused (false) otherwise. A movie that starts playing ends it.
    virtual bool moveByHand(const SDK::TelemetryRecord& target) = 0;
    // Ends moving by hand: the seat returns to rest, shaped.
    virtual void releaseHand() = 0;

signals:
    void driverStarted();
    void driverStopped();
    void driverInProgress();
    void timeOffsetChanged(double timeOffset);

public slots:
    virtual bool isAvailable() const = 0;
    virtual double timeOffset() const = 0;
    virtual void setTimeOffset(double timeOffsetMs) = 0;
    virtual void onTimeout() = 0;
    virtual void enableDriver() = 0;
    virtual void disableDriver() = 0;
    virtual void onSourceEnded() = 0;
};

// Reports once when no playing record has arrived for a while (watchdog thread).
class IWatchDog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void timeout();

public slots:
    virtual bool isRunning() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void reset() = 0;
};
