#pragma once
// One complete joystick state, copied by value between threads and processes' helpers.
#include <cstdint>

namespace Ostra {

struct JoystickData
{
    static constexpr int AxisCount = 8;    // X, Y, Z, RX, RY, RZ, Slider 1, Slider 2
    static constexpr int ButtonCount = 64; // one byte each, non-zero while pressed
    static constexpr std::uint32_t PovCentred = 0xFFFFFFFFu;

    std::int32_t axes[AxisCount]; // rest position 32767, range 0..65535
    bool buttons[ButtonCount];
    std::uint32_t pov; // hundredths of a degree clockwise from north
};

static_assert(sizeof(JoystickData) == 100, "JoystickData is a fixed 100-byte record");

} // namespace Ostra
