/*
 * Loads and saves the motion shaping settings: the on switch, the return-to-rest switch, and a top
 * speed and acceleration for each shaped axis, under keys numbered by axis. Loading never fails: a
 * missing or unusable limit becomes the matching limit of the default preset, the same for every
 * axis. Saving writes the values as they are, and loading reads them back through the same checks.
 */
#include "sdk/shaping_settings.h"

#include "sdk/settings_values.h"

#include "ostra/log.h"

#include <cmath>

namespace ShapingSettingsKeys {

QString maxSpeed(int axis)
{
    return perAxisKey("ShapingMaxSpeed", axis);
}

QString maxAcceleration(int axis)
{
    return perAxisKey("ShapingMaxAcceleration", axis);
}

} // namespace ShapingSettingsKeys

namespace {

double readLimit(QSettings& store, const QString& key, double fallback)
{
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    // Unlike readSettingsNumber, the value is converted directly rather than as trimmed text.
    const double value = stored.toDouble(&ok);
    // Zero is refused as a limit, while kMaxShapingLimit itself is accepted.
    if (ok && std::isfinite(value) && value > 0 && value <= kMaxShapingLimit)
        return value;
    Ostra::logWarning("Shaping: %s=%s is not a usable limit; %g is used", key.toUtf8().constData(),
                      stored.toString().toUtf8().constData(), fallback);
    return fallback;
}

} // namespace

SDK::ShapingSettings loadShapingSettings(QSettings& store)
{
    using namespace ShapingSettingsKeys;
    SDK::ShapingSettings settings;
    settings.enabled = readSettingsSwitch(store, Enabled, false, "Shaping");
    settings.returnToRest = readSettingsSwitch(store, ReturnToRest, false, "Shaping");
    const SDK::AxisLimits fallback = kShapingPresets[kDefaultShapingPreset].limits;
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        SDK::AxisLimits& limits = settings.limits.axes[std::size_t(axis)];
        limits.maxSpeed = readLimit(store, maxSpeed(axis), fallback.maxSpeed);
        limits.maxAcceleration = readLimit(store, maxAcceleration(axis), fallback.maxAcceleration);
    }
    return settings;
}

void saveShapingSettings(QSettings& store, const SDK::ShapingSettings& settings)
{
    using namespace ShapingSettingsKeys;
    store.setValue(QLatin1String(Enabled), settings.enabled);
    store.setValue(QLatin1String(ReturnToRest), settings.returnToRest);
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        const SDK::AxisLimits& limits = settings.limits.axes[std::size_t(axis)];
        store.setValue(maxSpeed(axis), limits.maxSpeed);
        store.setValue(maxAcceleration(axis), limits.maxAcceleration);
    }
}
