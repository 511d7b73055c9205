#pragma once
// What the tests may ask the libvlc 4 stand-in beyond libvlc's own functions, and the picture it
// renders: four quadrants of known colours (as the picture is seen, top row first).
#include <cstdint>

extern "C" {
// Frames the stand-in has rendered through output callbacks, over all its players.
typedef std::uint64_t (*StandinFramesRenderedFunction)();
// The frame size its players render from their next frame on (320 x 240 at first).
typedef void (*StandinSetFrameSizeFunction)(unsigned width, unsigned height);
// The X11 window the last player was given (0: none).
typedef std::uint32_t (*StandinLastXWindowFunction)();
}

namespace standin {

constexpr std::uint32_t TopLeftRgb = 0xFF0000;
constexpr std::uint32_t TopRightRgb = 0x00FF00;
constexpr std::uint32_t BottomLeftRgb = 0x0000FF;
constexpr std::uint32_t BottomRightRgb = 0xFFFFFF;

} // namespace standin
