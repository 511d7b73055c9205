#pragma once
// Values as people write them in a settings file, read without surprises; a value that cannot be
// used keeps the fallback and is logged under the settings' area ("Shaping", "Rig outputs").
#include <QSettings>

// A switch: true/false, 1/0, yes/no, on/off in any letter case. QVariant::toBool takes every
// text but "", "0" and "false" for true, so "no" and "off" would switch it on. Anything else is
// logged as "AREA: KEY=VALUE is neither on nor off; on|off is used".
bool readSettingsSwitch(QSettings& store, const char* key, bool fallback, const char* area);
// The key of one axis's value: "STEM_N".
QString perAxisKey(const char* stem, int axis);
// A finite number from lowest to highest; anything else is logged as
// "AREA: KEY=VALUE is not a number from LOWEST to HIGHEST; FALLBACK is used".
double readSettingsNumber(QSettings& store, const QString& key, double fallback, double lowest,
                          double highest, const char* area);
