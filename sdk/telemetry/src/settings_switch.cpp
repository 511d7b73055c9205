/*
 * Reads an on/off setting: after trimming and lowering case, true, 1, yes or on give true, and
 * false, 0, no or off give false.
 */
#include "sdk/settings_switch.h"

#include "ostra/log.h"

bool readSettingsSwitch(QSettings& store, const char* key, bool fallback, const char* area)
{
    const QVariant stored = store.value(QLatin1String(key));
    // A missing key is not a problem and is not logged.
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
