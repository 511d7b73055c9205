/*
 * Checks the input side of recording: the arithmetic that turns a raw joystick axis into a
 * centred, dead-zoned, optionally mirrored value; the trigger provider that maps an ordered list
 * of button numbers onto the eight bits of a trigger mask; the movement provider that hands its
 * listener a new routine when the configuration changes; and what a bare storage records when no
 * routine is set up. The trigger and movement providers are tested through small configuration
 * doubles that only keep the listener each provider registers, so the tests can check registration
 * and removal and can fire changes by hand.
 */
#include "test_support.h"

#include "sdk/routine_providers.h"
#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <climits>

using namespace SDK;
using namespace SdkTest;

namespace {

// One row of the arithmetic table: a raw axis reading, the dead zone, the direction (1 or -1) and
// the value expected back.
struct AxisCase
{
    const char* name;
    std::int32_t raw;
    std::uint32_t deadZone;
    int direction;
    int expected;
};

TEST(AxisRoutine, Arithmetic)
{
    // Rest sits at 32767, so full low gives -32767 and full high gives 32768. With a dead zone of
    // 1000, 1001 steps from rest gives 1 while full travel still reaches 32768, so values outside
    // the zone are rescaled. A dead zone of 32766 lets the result go past 16 bits (65534), a zone
    // of 32767 or more gives 0, and raws far outside 0..65535 are either exact or saturate at the
    // int limits.
    const AxisCase cases[] = {
        {"rest", 32767, 0, 1, 0},
        {"full low", 0, 0, 1, -32767},
        {"full high", 65535, 0, 1, 32768},
        {"mirrored low", 0, 0, -1, 32767},
        {"mirrored high", 65535, 0, -1, -32768},
        {"mirrored small", 32767 + 5, 0, -1, -5},
        {"inside dead zone", 32767 + 1000, 1000, 1, 0},
        {"inside dead zone low", 32767 - 1000, 1000, 1, 0},
        {"just outside dead zone", 32767 + 1001, 1000, 1, 1},
        {"just outside dead zone low", 32767 - 1001, 1000, 1, -1},
        {"rescaled to full", 65535, 1000, 1, 32768},
        {"dead zone 32766", 65535, 32766, 1, 65534},
        {"dead zone 32767", 65535, 32767, 1, 0},
        {"dead zone max", 0, UINT_MAX, 1, 0},
        {"raw far above range is exact", INT_MAX, 0, 1, INT_MAX - 32767},
        {"mirrored raw far below range saturates", INT_MIN, 0, -1, INT_MAX},
        {"raw far below range saturates", INT_MIN, 0, 1, INT_MIN},
    };
    for (const AxisCase& c : cases)
        EXPECT_EQ(axisRoutineValue(c.raw, c.deadZone, c.direction), c.expected) << c.name;
}

// Stands in for the configuration: it returns whatever assignment the test sets and keeps the
// listener the provider registers, so the test can see the provider add itself and remove itself
// again.
class TriggerConfiguration : public ITriggerTrackRoutineConfiguration
{
public:
    std::vector<int> buttons() const override { return assignment; }
    void setListener(IConfigurationChangeListener* l) override { listener = l; }
    std::vector<int> assignment;
    IConfigurationChangeListener* listener = nullptr;
};

TEST(TriggerMask, ButtonsToBits)
{
    TriggerConfiguration configuration;
    // The position in the list is the bit number, so buttons 3 and 10 in positions 0 and 7 give
    // 0x81 when both are pressed.
    configuration.assignment = {3, 4, 5, 6, 7, 8, 9, 10};
    {
        TriggerTrackRoutineProvider provider(&configuration);
        EXPECT_EQ(configuration.listener, &provider);
        provider.currentRoutine();
        JoystickData joystick{};
        joystick.buttons[3] = true;
        joystick.buttons[10] = true;
        EXPECT_EQ(provider.triggerMask(joystick), 0x81);

        // A list of seven entries gives an empty mask, even though button 3 is still in it and
        // still pressed.
        provider.buttonsChanged({0, 1, 2, 3, 4, 5, 6}); // seven entries
        EXPECT_EQ(provider.triggerMask(joystick), 0);

        // Numbers outside the joystick's 64 buttons give cleared bits, never a stray read.
        joystick.buttons[63] = true;
        // Only positions 5, 6 and 7 hold real buttons (63, 3, 10), all pressed, so the mask is
        // 0xE0.
        provider.buttonsChanged({-1, 64, 1000, INT_MIN, INT_MAX, 63, 3, 10});
        EXPECT_EQ(provider.triggerMask(joystick), 0xE0);
    }
    // The provider's scope has ended, so its destructor has taken itself off the configuration.
    EXPECT_EQ(configuration.listener, nullptr);
}

// Keeps the listener the movement provider adds and clears it on removal, so the test can call
// configurationChanged directly.
class ChangingConfiguration : public MovementTrackRoutineConfigurationDummy
{
public:
    void addListener(IConfigurationChangeListener* l, int) override { listener = l; }
    void removeListener(int) override { listener = nullptr; }
    IConfigurationChangeListener* listener = nullptr;
};

TEST(MovementRoutineProvider, ConfigurationChangeSwitchesTheTracksRoutine)
{
    ChangingConfiguration configuration;
    struct Listener : IMovementTrackRoutineProvider::IRoutineChangeListener
    {
        void routineChanged(IMovementTrackRoutineProvider::Routine r) override { routine = r; }
        IMovementTrackRoutineProvider::Routine routine = nullptr;
    } listener;
    MovementTrackRoutineProvider provider(&configuration, &listener, 2);
    // With nothing configured yet, the provider starts out on routineNone.
    EXPECT_EQ(provider.currentRoutine(), &IMovementTrackRoutineProvider::routineNone);
    ASSERT_EQ(configuration.listener, &provider);

    // This change makes the provider send routineSlider2 to its listener, and that routine reads
    // axis 7.
    configuration.listener->configurationChanged(0, -1, 7);
    ASSERT_EQ(listener.routine, &IMovementTrackRoutineProvider::routineSlider2);
    JoystickData joystick{};
    joystick.axes[7] = 65535;
    // The routine is a member pointer, so it is called on the provider; -32768 for a full-high raw
    // matches the mirrored-high row of the arithmetic table.
    EXPECT_EQ((provider.*listener.routine)(joystick), -32768);
    configuration.listener->configurationChanged(0, 1, -1);
    EXPECT_EQ(listener.routine, &IMovementTrackRoutineProvider::routineNone);
}

// All seven tracks exist (6 being the trigger track) but no routine is set, so every axis at full
// travel still records 0.
TEST(BareStorage, RecordsZeroMovementAndButtonZeroTriggers)
{
    auto storage = createBareTrackStorage();
    for (int id = 0; id <= 6; ++id)
        storage->createTrack(id);
    storage->setSampleCount(4);
    JoystickData joystick{};
    for (int& axis : joystick.axes)
        axis = 65535;
    joystick.buttons[0] = true;
    // The second argument is the sample index, so the pressed button 0 shows as 255 at index 1 and
    // the release as 0 at index 2.
    storage->record(joystick, 1);
    joystick.buttons[0] = false;
    storage->record(joystick, 2);
    EXPECT_EQ(movementSamples(*storage, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(triggerSamples(*storage), (std::vector<unsigned char>{0, 255, 0, 0}));
}

} // namespace
