#include "sdk/shaping_settings.h"

#include "ostra/log.h"

#include <cmath>

namespace ShapingSettingsKeys {

QString maxSpeed(int axis)
{
    return QStringLiteral("ShapingMaxSpeed_%1").arg(axis);
}

QString maxAcceleration(int axis)
{
    return QStringLiteral("ShapingMaxAcceleration_%1").arg(axis);
}

} // namespace ShapingSettingsKeys

namespace {

double readLimit(QSettings& store, const QString& key, double fallback)
{
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (ok && std::isfinite(value) && value > 0 && value <= kMaxShapingLimit)
        return value;
    Ostra::logWarning("Shaping: %s=%s is not a usable limit; %g is used", key.toUtf8().constData(),
                      stored.toString().toUtf8().constData(), fallback);
    return fallback;
}

// A switch as people write it in the settings file: true/false, 1/0, yes/no, on/off in any
// letter case. QVariant::toBool takes every text but "", "0" and "false" for true, so "no" and
// "off" would switch it on. Anything else keeps the default and is logged.
bool readSwitch(QSettings& store, const char* key, bool fallback)
{
    const QVariant stored = store.value(QLatin1String(key));
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString().trimmed().toLower();
    for (const char* word : {"true", "1", "yes", "on"})
        if (text == QLatin1String(word))
            return true;
    for (const char* word : {"false", "0", "no", "off"})
        if (text == QLatin1String(word))
            return false;
    Ostra::logWarning("Shaping: %s=%s is neither on nor off; %s is used", key,
                      stored.toString().toUtf8().constData(), fallback ? "on" : "off");
    return fallback;
}

} // namespace

SDK::ShapingSettings loadShapingSettings(QSettings& store)
{
    using namespace ShapingSettingsKeys;
    SDK::ShapingSettings settings;
    settings.enabled = readSwitch(store, Enabled, false);
    settings.returnToRest = readSwitch(store, ReturnToRest, false);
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
