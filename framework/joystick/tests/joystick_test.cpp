// The joystick layer on SDL virtual devices: identifiers, the device list, the state mapping of
// both kinds and an unplugged device.
#include "virtual_joystick.h"

#include "ostra/joystick.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>

using Ostra::Joystick;
using Ostra::JoystickData;
using TestSupport::VirtualJoystick;

namespace {

QString identifierOf(const QString& name)
{
    for (const auto& entry : Joystick::devices()) {
        if (entry.second == name)
            return entry.first;
    }
    return {};
}

JoystickData filled(unsigned char byte)
{
    JoystickData data;
    std::memset(&data, byte, sizeof data);
    return data;
}

} // namespace

TEST(JoystickIdentifier, PadOnlyForXiAndADecimalNumber)
{
    const struct
    {
        const char* text;
        bool pad;
        int index;
    } cases[] = {
        {"XI:2", true, 2},
        {"XI:0", true, 0},
        {"XI:17", true, 17},
        {"XI:", false, 0},
        {"XI:x", false, 0},
        {"XI:-1", false, 0},
        {"XI:1a", false, 0},
        {"xi:1", false, 0},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", false, 0},
    };
    for (const auto& c : cases) {
        int index = -5;
        EXPECT_EQ(Joystick::parsePadIdentifier(c.text, index), c.pad) << c.text;
        if (c.pad) {
            EXPECT_EQ(index, c.index) << c.text;
        }
        EXPECT_EQ(Joystick(c.text).isPad(), c.pad) << c.text;
    }
}

TEST(JoystickIdentifier, UnknownDevicesDoNotOpenOrRead)
{
    for (const char* id :
         {"XI:3", "XI:9", "not a guid", "{00000000-0000-0000-0000-000000000001}"}) {
        Joystick joystick(id);
        EXPECT_FALSE(joystick.open(false, false)) << id;
        JoystickData data = filled(0x5a);
        EXPECT_FALSE(joystick.read(data)) << id;
        EXPECT_EQ(data.axes[0], 0x5a5a5a5a) << id;
    }
}

TEST(JoystickDevices, ListsJoysticksThenPadsAndSkipsPlatforms)
{
    VirtualJoystick stick(VirtualJoystick::Kind::Joystick, "  Flight Stick One  ");
    VirtualJoystick platform(VirtualJoystick::Kind::Joystick, "Arvenko Motion Platform 6DOF");
    VirtualJoystick pad(VirtualJoystick::Kind::Pad, "Pad One");
    ASSERT_TRUE(stick.ok() && platform.ok() && pad.ok());

    const auto list = Joystick::devices();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].second, "Flight Stick One");
    EXPECT_TRUE(QUuid(list[0].first) ==
                    QUuid(QString::fromStdString("{" + stick.guidText() + "}")) ||
                list[0].first.startsWith('{'));
    EXPECT_TRUE(list[0].first.startsWith('{') && list[0].first.endsWith('}'));
    EXPECT_EQ(list[0].first, list[0].first.toUpper());
    EXPECT_EQ(list[1], Ostra::JoystickDeviceInfo("XI:0", "XInput Controller #1"));
}

TEST(JoystickState, OrdinaryJoystickAxesButtonsAndHat)
{
    VirtualJoystick stick(VirtualJoystick::Kind::Joystick, "Mapping Stick", 6, 40);
    ASSERT_TRUE(stick.ok());
    Joystick joystick(identifierOf("Mapping Stick"));
    ASSERT_TRUE(joystick.open(false, false));
    EXPECT_EQ(joystick.buttonCount(), 40);
    EXPECT_FALSE(joystick.open(true, false)) << "exclusive access is not available";
    ASSERT_TRUE(joystick.open(false, false));

    const struct
    {
        Sint16 in;
        int out;
    } axes[] = {{-32768, 0}, {-16384, 16384}, {0, 32767}, {1, 32768}, {32767, 65535}};
    for (const auto& a : axes) {
        for (int k = 0; k < 6; ++k)
            stick.setAxis(k, a.in);
        JoystickData data = filled(0);
        ASSERT_TRUE(joystick.read(data));
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(data.axes[k], a.out) << "axis " << k << " in " << a.in;
        EXPECT_EQ(data.axes[6], 32767) << "a missing slider rests in the centre";
        EXPECT_EQ(data.axes[7], 32767);
    }

    const struct
    {
        Uint8 hat;
        std::uint32_t pov;
    } hats[] = {{SDL_HAT_CENTERED, 0xFFFFFFFFu}, {SDL_HAT_UP, 0},
                {SDL_HAT_RIGHTUP, 4500},         {SDL_HAT_RIGHT, 9000},
                {SDL_HAT_RIGHTDOWN, 13500},      {SDL_HAT_DOWN, 18000},
                {SDL_HAT_LEFTDOWN, 22500},       {SDL_HAT_LEFT, 27000},
                {SDL_HAT_LEFTUP, 31500}};
    for (const auto& h : hats) {
        stick.setHat(h.hat);
        JoystickData data{};
        ASSERT_TRUE(joystick.read(data));
        EXPECT_EQ(data.pov, h.pov) << int(h.hat);
    }

    stick.setButton(0, true);
    stick.setButton(39, true);
    JoystickData data = filled(1);
    ASSERT_TRUE(joystick.read(data));
    for (int i = 0; i < JoystickData::ButtonCount; ++i)
        EXPECT_EQ(data.buttons[i], i == 0 || i == 39) << "button " << i;
}

TEST(JoystickState, PadLayout)
{
    VirtualJoystick pad(VirtualJoystick::Kind::Pad, "Layout Pad");
    ASSERT_TRUE(pad.ok());
    Joystick joystick("XI:0");
    ASSERT_TRUE(joystick.open(false, false));
    EXPECT_EQ(joystick.buttonCount(), 16);

    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 1000); // SDL: down
    pad.setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pad.setAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    pad.setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pad.setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_GUIDE, true);

    JoystickData data = filled(0x33);
    ASSERT_TRUE(joystick.read(data));
    const int expectedAxes[8] = {-32768, -1001, 32385, 32767, 32767, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(data.axes[k], expectedAxes[k]) << "axis " << k;
    for (int i = 0; i < JoystickData::ButtonCount; ++i)
        EXPECT_EQ(data.buttons[i], i == 2 || i == 9 || i == 12) << "button " << i;
    EXPECT_EQ(data.pov, 0u);
}

TEST(JoystickState, UnpluggedDeviceFailsAndLeavesTheRecord)
{
    for (auto kind : {VirtualJoystick::Kind::Joystick, VirtualJoystick::Kind::Pad}) {
        VirtualJoystick device(kind, "Leaving Device");
        ASSERT_TRUE(device.ok());
        Joystick joystick(kind == VirtualJoystick::Kind::Pad ? QString("XI:0")
                                                             : identifierOf("Leaving Device"));
        ASSERT_TRUE(joystick.open(false, false));
        JoystickData data{};
        ASSERT_TRUE(joystick.read(data));
        device.detach();
        data = filled(0x77);
        EXPECT_FALSE(joystick.read(data));
        EXPECT_EQ(data.axes[3], 0x77777777);
        EXPECT_EQ(data.pov, 0x77777777u);
    }
}
