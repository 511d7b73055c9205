#pragma once
// The editor's settings store: one QSettings of user scope, organisation "Arvenko", application
// "Rivelle Editor"; a store is opened for each access. Keys and defaults live here only.
#include "editor/player_modes.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace EditorSettings {

constexpr const char* Organisation = "Arvenko";
constexpr const char* Application = "Rivelle Editor";

constexpr const char* AppMode = "AppMode";                                     // int, 0
constexpr const char* ForwardMovementToPlatform = "ForwardMovementToPlatform"; // bool, true
constexpr const char* MotionDuration = "MotionDuration";                       // int ms, 60000
constexpr const char* VolumeLevel = "VolumeLevel";                             // int %, 25
constexpr const char* LastDirectory = "LastDirectory";                         // string, ""
constexpr const char* RecordingDeviceInfo = "RecordingDeviceInfo";             // string, ""
constexpr const char* AxisConfiguration = "AxisConfiguration";
constexpr const char* TriggersConfiguration = "TriggersConfiguration";
constexpr const char* LastEffectType = "LastEffectType";                   // int, 0
constexpr const char* AutosaveIntervalSeconds = "AutosaveIntervalSeconds"; // int s, 60; 0 off
constexpr const char* RecentMotionPaths = "RecentMotionPaths"; // string list, newest first
constexpr const char* SnapToFrames = "SnapToFrames";           // bool, false
inline QString effectDataKey(int effectIndex)
{
    return QStringLiteral("EffectData_%1").arg(effectIndex);
}

constexpr int DefaultAppMode = QtMultimediaPlayerMode;
constexpr bool DefaultForwardMovementToPlatform = true;
constexpr int DefaultMotionDurationMs = 60000;
constexpr int DefaultVolumeLevel = 25;
constexpr int DefaultAutosaveIntervalSeconds = 60;
constexpr bool DefaultSnapToFrames = false;

inline std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Organisation,
                                       Application);
}

} // namespace EditorSettings
