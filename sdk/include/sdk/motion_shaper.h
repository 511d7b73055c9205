#pragma once
// Limits how fast and how hard each movement axis of the position record may move. The shaper
// follows a target record (the sample the path asks for) and puts out the position the seat may
// take after the given time: a target within the limits is put out unchanged, a larger step
// becomes a ramp that keeps both limits and arrives exactly on the target. Triggers and the flag
// byte pass through unchanged. No allocation: it can run in a 10 ms send pass.
#include "sdk/telemetry_record.h"

#include <array>

namespace SDK {

constexpr int ShapedAxisCount = 6; // the movement tracks 0..5

struct AxisLimits
{
    double maxSpeed = 0;        // units per second; 0 or less: no limit
    double maxAcceleration = 0; // units per second squared; 0 or less: no limit
};

struct ShapingLimits
{
    std::array<AxisLimits, ShapedAxisCount> axes{}; // indexed by movement track id
};

// What the user chose: off by default, so positions go out exactly as the path holds them.
struct ShapingSettings
{
    bool enabled = false;
    ShapingLimits limits;
    bool returnToRest = false; // on stop or close, back to 0 under the limits
};

class MotionShaper
{
public:
    void setLimits(const ShapingLimits& limits);
    const ShapingLimits& limits() const { return m_limits; }

    // The seat stands at record's position: the next step starts from there at rest.
    void hold(const TelemetryRecord& record);
    // The seat has stopped where it is (paused): keeps the position, clears the speed.
    void stop();

    // Moves the output towards target by elapsedS seconds (0 or less, or not a number: no
    // movement) and writes it into out, with target's triggers and flag. True when out equals
    // target on every axis.
    bool step(const TelemetryRecord& target, double elapsedS, TelemetryRecord& out);
    // Slows every axis towards a standstill under the limits by elapsedS seconds (the seat was
    // moving and nothing asks for a place any more) and writes the position into out; triggers
    // and flag stay as out has them. True once every axis stands.
    bool brake(double elapsedS, TelemetryRecord& out);
    // Some axis still has speed: stopping the seat dead now would break the limits.
    bool isMoving() const;

    double position(int axis) const { return m_position[std::size_t(axis)]; }
    double speed(int axis) const { return m_speed[std::size_t(axis)]; }

    // The next position of one axis under the limits; speed is updated. following tells whether
    // the last step landed on its target (the seat moves with the path): then a path moving
    // within the limits is followed as it is. Exposed for the tests.
    static double stepAxis(double position, double& speed, bool& following, double target,
                           const AxisLimits& limits, double elapsedS);

private:
    ShapingLimits m_limits;
    std::array<double, ShapedAxisCount> m_position{};
    std::array<double, ShapedAxisCount> m_speed{};
    std::array<bool, ShapedAxisCount> m_following{{true, true, true, true, true, true}};
};

// The record's movement field of a track id (0..5).
float movementField(const TelemetryRecord& record, int trackId);
void setMovementField(TelemetryRecord& record, int trackId, float value);

} // namespace SDK
