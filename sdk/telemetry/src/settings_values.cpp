/*
 * Reads typed values from a settings store with a fallback: an on/off switch, a number held to a
 * range, and per-axis key names built from a stem. Unusable stored text is logged with the key and
 * the value that replaces it, while a missing key falls back silently.
 */
#include "sdk/settings_values.h"

#include "ostra/log.h"

#include <cmath>

bool readSettingsSwitch(QSettings& store, const char* key, bool fallback, const char* area)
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
    Ostra::logWarning("%s: %s=%s is neither on nor off; %s is used", area, key,
                      stored.toString().toUtf8().constData(), fallback ? "on" : "off");
    return fallback;
}

double readSettingsNumber(QSettings& store, const QString& key, double fallback, double lowest,
                          double highest, const char* area)
{
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    // The value is parsed from trimmed text, so surrounding spaces are accepted.
    const double value = stored.toString().trimmed().toDouble(&ok);
    // Both ends of the range count: with lowest 0 and highest 10, "10" is used and "10.5" falls
    // back; non-finite results are refused too.
    if (ok && std::isfinite(value) && value >= lowest && value <= highest)
        return value;
    Ostra::logWarning("%s: %s=%s is not a number from %g to %g; %g is used", area,
                      key.toUtf8().constData(), stored.toString().toUtf8().constData(), lowest,
                      highest, fallback);
    return fallback;
}

QString perAxisKey(const char* stem, int axis)
{
    // For example, perAxisKey("ShapingMaxSpeed", 2) gives "ShapingMaxSpeed_2".
    return QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(axis);
}
