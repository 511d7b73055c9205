// The identifier and pad-number rules over device snapshots: two of a kind told apart by path or
// order, stored bare GUIDs, a device that comes back, pads that come and go.
#include "../src/joystick_identifier.h"

#include <gtest/gtest.h>

using Ostra::AttachedJoystick;
using Ostra::JoystickIdentifier;

namespace {

const QUuid kStick("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QUuid kWheel("{11111111-2222-3333-4444-555555555555}");
const QString kStickText = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

JoystickIdentifier parsed(const QString& text)
{
    JoystickIdentifier identifier;
    EXPECT_TRUE(Ostra::parseJoystickIdentifier(text, identifier)) << text.toStdString();
    return identifier;
}

} // namespace

TEST(JoystickIdentifierRules, ParsesBareQualifiedAndRejectsTheRest)
{
    const struct
    {
        QString text;
        bool ok;
        QString path;
        int order;
    } cases[] = {
        {kStickText, true, "", 0},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", true, "", 0}, // as QUuid always read it
        {kStickText + "@/dev/input/event7", true, "/dev/input/event7", 0},
        {kStickText + "@\\\\?\\HID#VID_1234&PID_5678#7&1a2b", true,
         "\\\\?\\HID#VID_1234&PID_5678#7&1a2b", 0},
        {kStickText + "#2", true, "", 2},
        {kStickText + "#0", true, "", 0},
        {kStickText + "#", false, "", 0},
        {kStickText + "@", false, "", 0},
        {kStickText + "#-1", false, "", 0},
        {kStickText + "#1x", false, "", 0},
        {kStickText + "#99999999999", false, "", 0},
        {kStickText + "x", false, "", 0},
        {"{00000000-0000-0000-0000-000000000000}", false, "", 0},
        {"{00000000-0000-0000-0000-000000000000}#1", false, "", 0},
        {"not a guid", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        JoystickIdentifier identifier;
        ASSERT_EQ(Ostra::parseJoystickIdentifier(c.text, identifier), c.ok) << c.text.toStdString();
        if (!c.ok)
            continue;
        EXPECT_EQ(identifier.model, kStick) << c.text.toStdString();
        EXPECT_EQ(identifier.path, c.path) << c.text.toStdString();
        EXPECT_EQ(identifier.order, c.order) << c.text.toStdString();
    }
}

TEST(JoystickIdentifierRules, ListedIdentifiersOpenTheirOwnDevice)
{
    // Two of a kind with and without device paths, beside a model of which there is one.
    const QVector<AttachedJoystick> withPaths = {{kStick, "/dev/input/event9", 1},
                                                 {kWheel, "/dev/input/event3", 2},
                                                 {kStick, "/dev/input/event4", 3}};
    const QVector<AttachedJoystick> withoutPaths = {
        {kStick, "", 1}, {kWheel, "", 2}, {kStick, "", 3}};
    const struct
    {
        const QVector<AttachedJoystick>* devices;
        QString expected[3];
    } cases[] = {
        {&withPaths,
         {kStickText + "@/dev/input/event9", kWheel.toString().toUpper(),
          kStickText + "@/dev/input/event4"}},
        {&withoutPaths, {kStickText, kWheel.toString().toUpper(), kStickText + "#1"}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            const QString text = Ostra::joystickIdentifierFor(*c.devices, i);
            EXPECT_EQ(text, c.expected[i]);
            EXPECT_EQ(Ostra::findJoystick(*c.devices, parsed(text)), i) << text.toStdString();
        }
    }
    // A bare GUID stored before opens the first of its model; a qualified one that is not
    // attached opens nothing.
    EXPECT_EQ(Ostra::findJoystick(withPaths, parsed(kStickText)), 0);
    EXPECT_EQ(Ostra::findJoystick(withoutPaths, parsed(kStickText + "#2")), -1);
    EXPECT_EQ(Ostra::findJoystick(withPaths, parsed(kStickText + "@/dev/input/event5")), -1);
    EXPECT_EQ(Ostra::findJoystick(withPaths, parsed("{22222222-2222-3333-4444-555555555555}")), -1);
}

TEST(JoystickIdentifierRules, TheDeviceThatComesBackIsTakenNotItsTwin)
{
    // The twin (instance 3) stayed attached while ours was away; a wheel and a second twin
    // arrived after it left.
    const QVector<AttachedJoystick> now = {{kStick, "/dev/input/event4", 3},
                                           {kWheel, "/dev/input/event8", 8},
                                           {kStick, "/dev/input/event6", 9},
                                           {kStick, "/dev/input/event9", 10}};
    const QVector<int> presentWhenLost = {3};
    const struct
    {
        QString identifier;
        int expected;
    } cases[] = {
        {kStickText, 2},                         // not the twin although it is first now
        {kStickText + "#1", 2},                  // order means nothing once it is gone
        {kStickText + "@/dev/input/event9", 3},  // its own path first
        {kStickText + "@/dev/input/event21", 2}, // a path that changed on re-plugging
        {"{22222222-2222-3333-4444-555555555555}", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ostra::findReturningJoystick(now, parsed(c.identifier), presentWhenLost),
                  c.expected)
            << c.identifier.toStdString();
    EXPECT_EQ(Ostra::findReturningJoystick({now[0]}, parsed(kStickText), presentWhenLost), -1);
}

TEST(PadNumbers, StayWhileOtherPadsComeAndGo)
{
    // Each step: the attached pads' instance ids in enumeration order, then the pad numbers.
    const struct
    {
        QVector<int> attached;
        std::array<int, 4> numbers;
    } steps[] = {
        {{10, 11}, {10, 11, -1, -1}},
        {{11}, {-1, 11, -1, -1}},                 // pad 0 leaves: pad 1 keeps its number
        {{11, 12}, {12, 11, -1, -1}},             // a new pad takes the lowest free number
        {{11, 12, 13, 14, 15}, {12, 11, 13, 14}}, // a fifth pad waits
        {{11, 12, 13, 15}, {12, 11, 13, 15}},     // ... for a free number
        {{16, 11, 12, 13, 15}, {12, 11, 13, 15}}, // enumeration order does not renumber
        {{}, {-1, -1, -1, -1}},
    };
    Ostra::PadNumbers numbers;
    for (const auto& step : steps) {
        numbers.update(step.attached);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(numbers.instanceOf(n), step.numbers[std::size_t(n)]) << "pad " << n;
    }
    EXPECT_EQ(numbers.instanceOf(-1), -1);
    EXPECT_EQ(numbers.instanceOf(4), -1);
}
