#pragma once
// Turns a sample index of the track storage into a position record and sends it.
// One driver is used from one thread at a time.
#include "sdk/axis_adjustments.h"
#include "sdk/motion_shaper.h"
#include "sdk/telemetry_record.h"
#include "sdk/telemetry_sender.h"

#include <memory>
#include <vector>

namespace SDK {

class IPlatformDriver
{
public:
    virtual ~IPlatformDriver() = default;
    virtual bool update(int sampleIndex) = 0; // fill from the storage, then send
    virtual bool send() = 0;                  // the record as it stands
    virtual bool setFlag(std::uint8_t flag) = 0;
    // Puts the fields of trackIds to rest (0) without sending; true when a field changed.
    virtual bool rest(const std::vector<int>& trackIds) = 0;

    // Shaping, off unless set: the seat follows the path under per-axis limits. Switched on, it
    // starts from where the seat stands.
    virtual void setShaping(const ShapingSettings& settings) { (void)settings; }
    // Like update, but with shaping on the position moves towards the sample only as far as the
    // limits allow in elapsedS seconds.
    virtual bool step(int sampleIndex, double elapsedS)
    {
        (void)elapsedS;
        return update(sampleIndex);
    }
    // Moves towards rest (0, no triggers) under the limits and sends; true once there. Without
    // shaping there is nothing to move: true at once, nothing sent.
    virtual bool stepToRest(double elapsedS)
    {
        (void)elapsedS;
        return true;
    }
    // Moves towards target's movement fields and triggers (the flag byte stays) under the limits
    // and sends; true once there. Without shaping the record takes target at once and is sent.
    virtual bool stepTo(const TelemetryRecord& target, double elapsedS)
    {
        (void)target;
        (void)elapsedS;
        return true;
    }
    // Brings a moving seat to a standstill under the limits (it goes on past where it is, as
    // far as braking takes it) and sends; true once it stands. Without shaping: true at once.
    virtual bool brake(double elapsedS)
    {
        (void)elapsedS;
        return true;
    }
    // With shaping on, the seat still has speed: ending the steps now would stop it dead.
    virtual bool isMoving() const { return false; }
    // Nothing has moved the seat for a while: it stands where it is, and the next step starts
    // from standstill. Never for a seat that positions reached just now: its speed is real.
    virtual void holdShaping() {}
    // The rider's per-axis trim of the path's samples, from the next update or step on.
    virtual void setAxisAdjustments(const AxisAdjustments& adjustments) { (void)adjustments; }
};

class PlatformDriver : public IPlatformDriver
{
public:
    PlatformDriver(ITelemetryUpdater& updater, std::unique_ptr<ITelemetrySender> sender);
    bool update(int sampleIndex) override;
    bool send() override;
    bool setFlag(std::uint8_t flag) override;
    bool rest(const std::vector<int>& trackIds) override;
    void setShaping(const ShapingSettings& settings) override;
    bool step(int sampleIndex, double elapsedS) override;
    bool stepToRest(double elapsedS) override;
    bool stepTo(const TelemetryRecord& target, double elapsedS) override;
    bool brake(double elapsedS) override;
    bool isMoving() const override;
    void holdShaping() override;
    void setAxisAdjustments(const AxisAdjustments& adjustments) override;

    const TelemetryRecord& record() const { return m_record; }

private:
    // The sample into record, trimmed per axis (before shaping: the limits hold).
    void fill(TelemetryRecord& record, int sampleIndex);

    TelemetryRecord m_record{}; // kept for the driver's life: unfilled fields keep their value
    // With shaping on the storage fills the target and the shaper moves the record towards it.
    bool m_shaping = false;
    TelemetryRecord m_target{};
    AxisAdjustments m_adjustments;
    bool m_adjusting = false; // some axis is trimmed
    MotionShaper m_shaper;
    ITelemetryUpdater& m_updater;
    std::unique_ptr<ITelemetrySender> m_sender;
};

// A driver over updater (normally the caller's track storage, which must outlive it) with a new
// sender on "Rivelle_ShMem".
std::unique_ptr<IPlatformDriver> createPlatformDriver(ITelemetryUpdater& updater);

} // namespace SDK
