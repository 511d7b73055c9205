#pragma once
// Keys of the editor's settings store (user scope, organisation "Arvenko", application
// "Rivelle Editor"); the defaults sit where the values are read.
namespace EditorSettings {

constexpr const char* AppMode = "AppMode";                                     // int, default 0
constexpr const char* ForwardMovementToPlatform = "ForwardMovementToPlatform"; // bool, default true
constexpr const char* MotionDuration = "MotionDuration";           // int ms, default 60000
constexpr const char* VolumeLevel = "VolumeLevel";                 // int 0..100, default 25
constexpr const char* LastDirectory = "LastDirectory";             // string, default ""
constexpr const char* RecordingDeviceInfo = "RecordingDeviceInfo"; // string, default ""

} // namespace EditorSettings
