#include "sdk/platform_driver.h"

#include "sdk/movement_track.h"
#include "sdk/track_ids.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace SDK {

PlatformDriver::PlatformDriver(ITelemetryUpdater& updater, std::unique_ptr<ITelemetrySender> sender)
    : m_updater(updater), m_sender(std::move(sender))
{
}

bool PlatformDriver::update(int sampleIndex)
{
    fill(m_record, sampleIndex);
    return send();
}

void PlatformDriver::fill(TelemetryRecord& record, int sampleIndex)
{
    if (!m_adjusting) {
        m_updater.updateTelemetry(record, sampleIndex);
        return;
    }
    // Only the fields the path fills are trimmed: a field of a track the path lacks keeps its
    // value, and trimming it again every pass would move (or flip) it each time. A sample is
    // never NaN, so a field still NaN afterwards was not filled.
    TelemetryRecord sample = record;
    for (int axis = 0; axis < ShapedAxisCount; ++axis)
        setMovementField(sample, axis, std::numeric_limits<float>::quiet_NaN());
    m_updater.updateTelemetry(sample, sampleIndex);
    for (int axis = 0; axis < ShapedAxisCount; ++axis) {
        const float value = movementField(sample, axis);
        if (!std::isnan(value))
            setMovementField(record, axis,
                             AxisAdjustments::adjust(value, m_adjustments.axes[std::size_t(axis)]));
    }
    record.triggers = sample.triggers;
    record.flag = sample.flag;
}

void PlatformDriver::setAxisAdjustments(const AxisAdjustments& adjustments)
{
    m_adjustments = adjustments;
    m_adjusting = !adjustments.changeNothing();
}

bool PlatformDriver::send()
{
    return m_sender && m_sender->send(m_record);
}

bool PlatformDriver::setFlag(std::uint8_t flag)
{
    m_record.flag = flag;
    m_target.flag = flag;
    return send();
}

bool PlatformDriver::rest(const std::vector<int>& trackIds)
{
    // With shaping the seat gets there under the limits at the next steps.
    TelemetryRecord& record = m_shaping ? m_target : m_record;
    const TelemetryRecord before = record;
    for (int id : trackIds) {
        if (const MovementFieldWriter writer = movementFieldWriter(id))
            writer(record, 0.0f);
        else if (id == Triggers)
            record.triggers = 0;
    }
    return !m_shaping && std::memcmp(&before, &record, sizeof before) != 0;
}

void PlatformDriver::setShaping(const ShapingSettings& settings)
{
    // Switched on, the seat starts from where it stands; new limits while on apply from the
    // next step, keeping the speed it has.
    if (settings.enabled && !m_shaping) {
        m_target = m_record;
        m_shaper.hold(m_record);
    }
    m_shaping = settings.enabled;
    m_shaper.setLimits(settings.limits);
}

bool PlatformDriver::step(int sampleIndex, double elapsedS)
{
    if (!m_shaping)
        return update(sampleIndex);
    fill(m_target, sampleIndex);
    m_shaper.step(m_target, elapsedS, m_record);
    return send();
}

bool PlatformDriver::stepToRest(double elapsedS)
{
    if (!m_shaping)
        return true;
    return stepTo(TelemetryRecord{}, elapsedS);
}

bool PlatformDriver::stepTo(const TelemetryRecord& target, double elapsedS)
{
    TelemetryRecord aim = target;
    aim.flag = m_record.flag;
    bool there = true;
    if (m_shaping)
        there = m_shaper.step(aim, elapsedS, m_record);
    else
        m_record = aim;
    send();
    return there;
}

bool PlatformDriver::brake(double elapsedS)
{
    if (!m_shaping)
        return true;
    const bool standing = m_shaper.brake(elapsedS, m_record);
    send();
    return standing;
}

bool PlatformDriver::isMoving() const
{
    return m_shaping && m_shaper.isMoving();
}

void PlatformDriver::holdShaping()
{
    m_shaper.stop();
}

std::unique_ptr<IPlatformDriver> createPlatformDriver(ITelemetryUpdater& updater)
{
    return std::make_unique<PlatformDriver>(updater, std::make_unique<TelemetrySender>());
}

} // namespace SDK
