#pragma once
// A switch as people write it in a settings file: true/false, 1/0, yes/no, on/off in any letter
// case. QVariant::toBool takes every text but "", "0" and "false" for true, so "no" and "off"
// would switch it on. Anything else keeps fallback and is logged as
// "AREA: KEY=VALUE is neither on nor off; on|off is used".
#include <QSettings>

bool readSettingsSwitch(QSettings& store, const char* key, bool fallback, const char* area);
