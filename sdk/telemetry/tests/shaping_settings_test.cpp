// Reading the shaping choice from a settings store: defaults, kept values, and values that
// cannot be limits.
#include "sdk/shaping_settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

TEST(ShapingSettings, OffByDefaultAndUnusableLimitsTakeTheDefault)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("Rivelle Player.conf")), QSettings::IniFormat);
    // The default preset's limits are what every axis gets when the store holds nothing usable.
    const SDK::AxisLimits fallback = kShapingPresets[kDefaultShapingPreset].limits;

    SDK::ShapingSettings loaded = loadShapingSettings(store);
    EXPECT_FALSE(loaded.enabled);
    EXPECT_FALSE(loaded.returnToRest);
    for (const SDK::AxisLimits& limits : loaded.limits.axes) {
        EXPECT_EQ(limits.maxSpeed, fallback.maxSpeed);
        EXPECT_EQ(limits.maxAcceleration, fallback.maxAcceleration);
    }

    SDK::ShapingSettings chosen;
    chosen.enabled = true;
    chosen.returnToRest = true;
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis)
        chosen.limits.axes[std::size_t(axis)] = {1000.0 + axis, 5000.5 + axis};
    saveShapingSettings(store, chosen);
    loaded = loadShapingSettings(store);
    EXPECT_TRUE(loaded.enabled);
    EXPECT_TRUE(loaded.returnToRest);
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        EXPECT_EQ(loaded.limits.axes[std::size_t(axis)].maxSpeed, 1000.0 + axis);
        EXPECT_EQ(loaded.limits.axes[std::size_t(axis)].maxAcceleration, 5000.5 + axis);
    }

    // Negative, zero, text, NaN, infinity, a too-large number and the empty string. Only axis 2's
    // speed key is overwritten on each pass, and each value must give the preset's speed.
    const char* unusable[] = {"-5", "0", "abc", "nan", "inf", "1e9", ""};
    for (const char* value : unusable) {
        store.setValue(ShapingSettingsKeys::maxSpeed(2), QString::fromLatin1(value));
        EXPECT_EQ(loadShapingSettings(store).limits.axes[2].maxSpeed, fallback.maxSpeed) << value;
    }
}

// Switches as a person types them into the file; what is neither on nor off keeps the default.
TEST(ShapingSettings, SwitchesReadTheWordsPeopleWrite)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("Rivelle Player.conf")), QSettings::IniFormat);
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {
        {"true", true},   {"1", true},  {"yes", true},    {"On", true},   {" YES ", true},
        {"false", false}, {"0", false}, {"no", false},    {"off", false}, {"OFF", false},
        {"No", false},    {"", false},  {"maybe", false}, {"2", false},
    };
    // Both switches default to off, so the words that are neither on nor off also read as false
    // here. Surrounding spaces and letter case do not matter, as " YES " and "OFF" show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const char* key : {ShapingSettingsKeys::Enabled, ShapingSettingsKeys::ReturnToRest})
            store.setValue(QLatin1String(key), QString::fromLatin1(c.text));
        const SDK::ShapingSettings loaded = loadShapingSettings(store);
        EXPECT_EQ(loaded.enabled, c.on);
        EXPECT_EQ(loaded.returnToRest, c.on);
    }
}

} // namespace
