#pragma once
// Rivelle's user settings (organisation "Arvenko", application "Rivelle Player").
#include <QSettings>

namespace RivelleSettings {

constexpr const char* CloseWithPlayer = "CloseWithPlayer";           // bool, default true
constexpr const char* NotificationsEnabled = "NotificationsEnabled"; // bool, default true
constexpr const char* LastFolderPath = "LastFolderPath";             // text, default empty
constexpr const char* SeatParked = "SeatParked";                     // bool, default false
constexpr const char* FollowSoundFolder = "FollowSoundFolder";       // text, default empty

inline QSettings open()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Arvenko"),
                     QStringLiteral("Rivelle Player"));
}
inline bool flag(const char* key)
{
    return open().value(QLatin1String(key), true).toBool();
}

} // namespace RivelleSettings
