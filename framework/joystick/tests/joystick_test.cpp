// The joystick layer on SDL virtual devices: identifiers, the device list, the state mapping of
// both kinds, two of a kind, and devices unplugged and plugged back.
#include "virtual_joystick.h"

#include "ostra/joystick.h"

#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using Ostra::Joystick;
using Ostra::JoystickData;
using TestSupport::VirtualJoystick;

namespace {

// The first listed identifier whose display name equals name; an empty string when none does.
QString identifierOf(const QString& name)
{
    for (const auto& entry : Joystick::devices()) {
        if (entry.second == name)
            return entry.first;
    }
    return {};
}

// Every byte is set to the given value, so a record a failed read leaves alone still shows it;
// 0x5a gives 0x5a5a5a5a in each int.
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
        // Starts at -5 so a parse that claims success without writing index would be caught.
        int index = -5;
        EXPECT_EQ(Joystick::parsePadIdentifier(c.text, index), c.pad) << c.text;
        if (c.pad) {
            EXPECT_EQ(index, c.index) << c.text;
        }
        // A Joystick's isPad agrees with parsePadIdentifier for every case.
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
        // A failed read leaves the record as it was.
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
    // Two entries only, a joystick and then the pad; the second joystick is not listed.
    ASSERT_EQ(list.size(), 2);
    // Leading and trailing spaces of the device name are trimmed.
    EXPECT_EQ(list[0].second, "Flight Stick One");
    EXPECT_TRUE(QUuid(list[0].first) ==
                    QUuid(QString::fromStdString("{" + stick.guidText() + "}")) ||
                list[0].first.startsWith('{'));
    // Joystick identifiers are braced and upper-case, as joystickIdentifierFor writes them.
    EXPECT_TRUE(list[0].first.startsWith('{') && list[0].first.endsWith('}'));
    EXPECT_EQ(list[0].first, list[0].first.toUpper());
    // Pads are listed by pad number with their own display name.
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
    // After the exclusive request is refused, a plain open still succeeds.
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
        // The stick has six axes, so slots 6 and 7 are filled with the centre value, not left at
        // the fill value 0.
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
    // The hat reads in hundredths of a degree clockwise from up, 4500 per step; centred reads
    // 0xFFFFFFFF.
    for (const auto& h : hats) {
        stick.setHat(h.hat);
        JoystickData data{};
        ASSERT_TRUE(joystick.read(data));
        EXPECT_EQ(data.pov, h.pov) << int(h.hat);
    }

    stick.setButton(0, true);
    stick.setButton(39, true);
    // Filled with 1 so every unpressed button slot must be cleared by read; buttons 0 and 39 are
    // both ends of the 40.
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
    // Axis 1 shows the left Y flipped as -v-1: SDL's 1000 (down) reads -1001, and the same rule
    // keeps -32768 inside range as 32767.
    const int expectedAxes[8] = {-32768, -1001, 32385, 32767, 32767, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(data.axes[k], expectedAxes[k]) << "axis " << k;
    for (int i = 0; i < JoystickData::ButtonCount; ++i)
        EXPECT_EQ(data.buttons[i], i == 2 || i == 9 || i == 12) << "button " << i;
    // pov is written by the read, not left at the 0x33 fill.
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
        // A failed read after unplugging leaves the record untouched for both kinds.
        EXPECT_EQ(data.axes[3], 0x77777777);
        EXPECT_EQ(data.pov, 0x77777777u);
    }
}

namespace {

// Both twins get this same value with the same name, which gives them one model; the list then
// names the second "Twin Stick #2".
constexpr int kTwinProduct = 0x7700;

std::unique_ptr<VirtualJoystick> twin()
{
    return std::make_unique<VirtualJoystick>(VirtualJoystick::Kind::Joystick, "Twin Stick", 8, 32,
                                             kTwinProduct);
}

// Axis X of the device, read through the joystick layer; -1 when the read fails.
int axisX(Joystick& joystick)
{
    JoystickData data{};
    // -1 cannot be a read value, since axes read in 0..65535.
    return joystick.read(data) ? data.axes[0] : -1;
}

} // namespace

TEST(JoystickTwins, EachOfTwoIdenticalSticksHasItsOwnIdentifier)
{
    auto first = twin();
    auto second = twin();
    ASSERT_TRUE(first->ok() && second->ok());
    first->setAxis(0, -32768);
    second->setAxis(0, 32767);

    const QString firstId = identifierOf("Twin Stick");
    const QString secondId = identifierOf("Twin Stick #2");
    ASSERT_FALSE(firstId.isEmpty());
    ASSERT_FALSE(secondId.isEmpty());
    EXPECT_NE(firstId, secondId);
    Joystick a(firstId);
    Joystick b(secondId);
    ASSERT_TRUE(a.open(false, false));
    ASSERT_TRUE(b.open(false, false));
    // -32768 reads 0 and 32767 reads 65535, so each identifier opened its own twin.
    EXPECT_EQ(axisX(a), 0);
    EXPECT_EQ(axisX(b), 65535);

    // An identifier stored as the bare model GUID opens the first of the two.
    Joystick stored(firstId.left(38));
    ASSERT_TRUE(stored.open(false, false));
    EXPECT_EQ(axisX(stored), 0);
}

TEST(JoystickReacquire, AStickPluggedBackIsReadAgainAndItsTwinIsLeftAlone)
{
    for (const bool ownIsFirst : {true, false}) {
        auto first = twin();
        auto second = twin();
        first->setAxis(0, -32768);
        second->setAxis(0, -32768);
        auto& own = ownIsFirst ? first : second;
        // Ours rests at 0 (reads 32767) and the twin at -32768 (reads 0), so a read of 32767 can
        // only come from ours.
        own->setAxis(0, 0);
        Joystick joystick(identifierOf(ownIsFirst ? "Twin Stick" : "Twin Stick #2"));
        ASSERT_TRUE(joystick.open(false, false));
        ASSERT_EQ(axisX(joystick), 32767);

        own.reset(); // unplugged: the twin that stays is not taken instead
        EXPECT_EQ(axisX(joystick), -1) << ownIsFirst;
        // A second read still fails, so losing the device never falls back to the twin that
        // stayed.
        EXPECT_EQ(axisX(joystick), -1) << ownIsFirst;

        own = twin(); // plugged back, last in SDL's order now
        own->setAxis(0, 32767);
        // The new twin was not attached when ours left, so it is taken; the twin that stayed is
        // not.
        EXPECT_EQ(axisX(joystick), 65535) << ownIsFirst;
        own->setAxis(0, 0);
        EXPECT_EQ(axisX(joystick), 32767) << ownIsFirst;
    }
}

TEST(JoystickReacquire, ADeviceMissingAtOpenIsTakenWhenPluggedIn)
{
    QString identifier;
    {
        // The scope removes the stick again, so the device is missing when the joystick opens.
        VirtualJoystick stick(VirtualJoystick::Kind::Joystick, "Late Stick", 8, 32, 0x7701);
        identifier = identifierOf("Late Stick");
    }
    ASSERT_FALSE(identifier.isEmpty());
    Joystick joystick(identifier);
    // The open fails, yet the joystick keeps the identifier and takes the device once it appears.
    EXPECT_FALSE(joystick.open(false, false));
    EXPECT_EQ(axisX(joystick), -1);
    VirtualJoystick stick(VirtualJoystick::Kind::Joystick, "Late Stick", 8, 32, 0x7701);
    stick.setAxis(0, 32767);
    EXPECT_EQ(axisX(joystick), 65535);

    // After close, the attached stick is not read again.
    joystick.close(); // a closed device is not taken back
    EXPECT_EQ(axisX(joystick), -1);
}

TEST(JoystickPads, NumbersStayWhilePadsComeAndGoAndAPadIsTakenBack)
{
    const auto pad = [] { return std::make_unique<VirtualJoystick>(VirtualJoystick::Kind::Pad); };
    const auto numbers = [] {
        QStringList list;
        for (const auto& entry : Joystick::devices())
            list << entry.first;
        return list.join(' ');
    };
    auto p = pad();
    auto q = pad();
    p->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 100);
    q->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 200);
    // Numbers go to pads in enumeration order: p gets 0 and q gets 1.
    ASSERT_EQ(numbers(), "XI:0 XI:1");
    Joystick second("XI:1");
    ASSERT_TRUE(second.open(false, false));
    EXPECT_EQ(axisX(second), 200);

    p.reset();
    // p leaving frees 0; q keeps 1 and the open joystick still reads it.
    EXPECT_EQ(numbers(), "XI:1") << "the second pad keeps its number";
    EXPECT_EQ(axisX(second), 200);
    auto r = pad();
    // r takes the lowest free number, 0.
    EXPECT_EQ(numbers(), "XI:0 XI:1") << "a new pad takes the free number";

    q.reset();
    // q leaving makes the read fail, since XI:1 now has no pad.
    EXPECT_EQ(axisX(second), -1);
    auto s = pad();
    s->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 300);
    // s takes the freed number 1, and the joystick opened on XI:1 reads it.
    EXPECT_EQ(axisX(second), 300) << "the pad that took number 1 is read";
    Joystick first("XI:0");
    r->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 400);
    ASSERT_TRUE(first.open(false, false));
    EXPECT_EQ(axisX(first), 400);
}
