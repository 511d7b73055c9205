// The per-axis trim: the arithmetic of one value, and the settings keys.
#include "sdk/axis_adjustment_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

namespace {

TEST(AxisAdjustments, TurnsScalesMovesAndKeepsWithinTheTravel)
{
    // Each case holds one input value, an adjustment of invert, scale in percent and offset, and
    // the value adjust must return.
    struct Case
    {
        float value;
        SDK::AxisAdjustment adjustment;
        float expected;
    };
    // Worked: -1000 turned is 1000, half of it is 500, and moved by -200 it gives 300; 30000 +
    // 5000 is held to 32768, and -32768 turned is 32768, still within the travel.
    const Case cases[] = {
        {1000, {false, 100, 0}, 1000},
        {1000, {true, 100, 0}, -1000},
        {1000, {false, 50, 0}, 500},
        {1000, {false, 0, 0}, 0},
        {1000, {false, 100, 500}, 1500},
        {-1000, {true, 50, -200}, 300}, // turned, then scaled, then moved
        {30000, {false, 100, 5000}, 32768},
        {-30000, {false, 100, -5000}, -32768},
        {-32768, {true, 100, 0}, 32768},
        {1000, {false, 150, 0}, 1000}, // a scale above 100 % is 100 %
        {1000, {false, -10, 0}, 0},
        {0, {false, 0, 40000}, 32768}, // an offset beyond the travel is the travel
    };
    for (const Case& c : cases)
        EXPECT_EQ(SDK::AxisAdjustments::adjust(c.value, c.adjustment), c.expected)
            << c.value << " invert " << c.adjustment.invert << " scale "
            << c.adjustment.scalePercent << " offset " << c.adjustment.offset;
    // Rest turned round is rest, not a negative zero the block never had.
    EXPECT_FALSE(std::signbit(SDK::AxisAdjustments::adjust(0.0f, {true, 100, 0})));
    EXPECT_TRUE(SDK::AxisAdjustments().changeNothing());
}

TEST(AxisAdjustments, SettingsKeepTheTrimAndRefuseUnusableValues)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("Rivelle Player.conf")), QSettings::IniFormat);
    // An empty store loads the defaults, which change nothing.
    EXPECT_TRUE(loadAxisAdjustments(store).changeNothing());

    SDK::AxisAdjustments chosen;
    // The offset has a fraction so the check shows it is stored as a real number and not rounded.
    chosen.axes[2] = {true, 40, -1200.5};
    saveAxisAdjustments(store, chosen);
    SDK::AxisAdjustments loaded = loadAxisAdjustments(store);
    EXPECT_TRUE(loaded.axes[2].invert);
    EXPECT_EQ(loaded.axes[2].scalePercent, 40);
    EXPECT_EQ(loaded.axes[2].offset, -1200.5);
    EXPECT_TRUE(loaded.axes[0].changesNothing());

    // Axis 1 gets three unusable values: a scale above 100, an offset beyond the travel and an
    // invert that is neither on nor off; all three must fall back, so the axis changes nothing.
    store.setValue(AxisAdjustmentKeys::scale(1), QStringLiteral("150"));
    store.setValue(AxisAdjustmentKeys::offset(1), QStringLiteral("-40000"));
    store.setValue(AxisAdjustmentKeys::invert(1), QStringLiteral("maybe"));
    store.setValue(AxisAdjustmentKeys::scale(3), QStringLiteral("half"));
    loaded = loadAxisAdjustments(store);
    EXPECT_TRUE(loaded.axes[1].changesNothing());
    // A scale that is not a number falls back to 100 %.
    EXPECT_EQ(loaded.axes[3].scalePercent, 100);
}

} // namespace
