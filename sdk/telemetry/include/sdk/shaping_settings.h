#pragma once
// The user's motion shaping choice as a settings store keeps it (Rivelle's, and the editor's
// for its forwarding): on or off (off by default), a speed and an acceleration limit per
// movement axis, and whether the seat returns to rest when the player stops or closes. The
// keys, presets and defaults live here only.
#include "sdk/motion_shaper.h"

#include <QSettings>
#include <QString>

namespace ShapingSettingsKeys {
constexpr const char* Enabled = "MotionShaping";     // bool, false
constexpr const char* ReturnToRest = "ReturnToRest"; // bool, false
QString maxSpeed(int axis);                          // "ShapingMaxSpeed_N", units per second
QString maxAcceleration(int axis);                   // "ShapingMaxAcceleration_N", units per s²
} // namespace ShapingSettingsKeys

struct ShapingPreset
{
    const char* name;
    SDK::AxisLimits limits; // the same for every axis
};
// "Gentle", "Moderate" (the default limits) and "Lively".
constexpr ShapingPreset kShapingPresets[] = {
    {"Gentle", {15000, 40000}},
    {"Moderate", {30000, 120000}},
    {"Lively", {60000, 400000}},
};
constexpr int kDefaultShapingPreset = 1;
// A limit above this is taken for a typing slip (the whole travel is 65536 units).
constexpr double kMaxShapingLimit = 1e7;

// Reads the choice; a missing, negative, non-numeric or absurd limit takes the default preset's
// value and is logged.
SDK::ShapingSettings loadShapingSettings(QSettings& store);
void saveShapingSettings(QSettings& store, const SDK::ShapingSettings& settings);
