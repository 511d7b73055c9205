#include "sdk/motion_shaper.h"

#include "sdk/track_ids.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SDK {

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

double limitOrNone(double value)
{
    return value > 0 && std::isfinite(value) ? value : kNoLimit;
}

} // namespace

float movementField(const TelemetryRecord& record, int trackId)
{
    switch (trackId) {
    case DownUpMovement:
        return record.downUpMovement;
    case RearFrontRotation:
        return record.rearFrontRotation;
    case LeftRightRotation:
        return record.leftRightRotation;
    case LeftRightHorizontalRotation:
        return record.leftRightHorizontalRotation;
    case LeftRightMovement:
        return record.leftRightMovement;
    case RearFrontMovement:
        return record.rearFrontMovement;
    default:
        return 0.0f;
    }
}

void setMovementField(TelemetryRecord& record, int trackId, float value)
{
    switch (trackId) {
    case DownUpMovement:
        record.downUpMovement = value;
        break;
    case RearFrontRotation:
        record.rearFrontRotation = value;
        break;
    case LeftRightRotation:
        record.leftRightRotation = value;
        break;
    case LeftRightHorizontalRotation:
        record.leftRightHorizontalRotation = value;
        break;
    case LeftRightMovement:
        record.leftRightMovement = value;
        break;
    case RearFrontMovement:
        record.rearFrontMovement = value;
        break;
    default:
        break;
    }
}

void MotionShaper::setLimits(const ShapingLimits& limits)
{
    m_limits = limits;
}

void MotionShaper::hold(const TelemetryRecord& record)
{
    for (int axis = 0; axis < ShapedAxisCount; ++axis)
        m_position[std::size_t(axis)] = double(movementField(record, axis));
    stop();
}

void MotionShaper::stop()
{
    m_speed.fill(0.0);
    m_following.fill(true); // at rest any step within the limits can also be stopped
}

double MotionShaper::stepAxis(double position, double& speed, bool& following, double target,
                              const AxisLimits& limits, double elapsedS)
{
    if (!(elapsedS > 0) || !std::isfinite(target))
        return position;
    const double maxSpeed = limitOrNone(limits.maxSpeed);
    const double maxChange = limitOrNone(limits.maxAcceleration) * elapsedS;
    const double error = target - position;

    // Within the limits the target is taken as it is: no delay, the very same value. Arriving
    // from a ramp the seat must also be able to stop there on the next step.
    const double direct = error / elapsedS;
    if (std::fabs(direct) <= maxSpeed && std::fabs(direct - speed) <= maxChange &&
        (following || std::fabs(direct) <= maxChange)) {
        speed = direct;
        following = true;
        return target;
    }
    following = false;

    // The fastest speed from which the seat can still stop on the target, braking by maxChange
    // each step: n steps of braking cover maxChange * elapsed * n(n+1)/2, so
    // n = sqrt(1/4 + x) - 1/2 with x = 2 d / (maxChange * elapsed), written in a form that stays
    // exact for very large limits. A fractional n brakes over up to maxChange * elapsed / 8 more
    // than that: d leaves it out, so the ramp never overshoots.
    double wanted = maxSpeed;
    if (std::isfinite(maxChange)) {
        const double d = std::max(0.0, std::fabs(error) - maxChange * elapsedS / 8.0);
        const double x = 2.0 * d / (maxChange * elapsedS);
        wanted = std::min(wanted, 2.0 * d / elapsedS / (std::sqrt(0.25 + x) + 0.5));
    }
    wanted = std::copysign(wanted, error);
    double next = std::clamp(wanted, speed - maxChange, speed + maxChange);
    // A speed limit lowered while moving applies at once.
    next = std::clamp(next, -maxSpeed, maxSpeed);
    speed = next;
    return position + next * elapsedS;
}

bool MotionShaper::brake(double elapsedS, TelemetryRecord& out)
{
    const bool timed = elapsedS > 0 && std::isfinite(elapsedS);
    for (int axis = 0; axis < ShapedAxisCount; ++axis) {
        const std::size_t i = std::size_t(axis);
        if (timed) {
            const double maxChange = limitOrNone(m_limits.axes[i].maxAcceleration) * elapsedS;
            const double maxSpeed = limitOrNone(m_limits.axes[i].maxSpeed);
            const double slower = std::max(0.0, std::fabs(m_speed[i]) - maxChange);
            m_speed[i] = std::copysign(std::min(slower, maxSpeed), m_speed[i]);
            m_position[i] += m_speed[i] * elapsedS;
        }
        setMovementField(out, axis, float(m_position[i]));
    }
    if (isMoving())
        return false;
    stop(); // standing: the next step may start anywhere within the limits
    return true;
}

bool MotionShaper::isMoving() const
{
    return std::any_of(m_speed.begin(), m_speed.end(), [](double speed) { return speed != 0.0; });
}

bool MotionShaper::step(const TelemetryRecord& target, double elapsedS, TelemetryRecord& out)
{
    bool reached = true;
    for (int axis = 0; axis < ShapedAxisCount; ++axis) {
        const std::size_t i = std::size_t(axis);
        const float wanted = movementField(target, axis);
        m_position[i] = stepAxis(m_position[i], m_speed[i], m_following[i], double(wanted),
                                 m_limits.axes[i], elapsedS);
        const float value = float(m_position[i]);
        setMovementField(out, axis, value);
        reached = reached && value == wanted;
    }
    out.flag = target.flag;
    out.triggers = target.triggers;
    return reached;
}

} // namespace SDK
