#pragma once
// What the tests may ask the libvlc 4 stand-in beyond libvlc's own functions, and the picture it
// renders: four quadrants of known colours (as the picture is seen, top row first).
#include <cstdint>

extern "C" {
// Frames the stand-in has rendered through output callbacks, over all its players.
typedef std::uint64_t (*StandinFramesRenderedFunction)();
// The picture size its players show from their next frame on (320 x 240 at first): the frames'
// size too where the host reports no window size.
typedef void (*StandinSetFrameSizeFunction)(unsigned width, unsigned height);
// Moves the quadrants' colours round by `shift` places from the next frame on (0: as below).
typedef void (*StandinSetPatternShiftFunction)(unsigned shift);
// The X11 window the last player was given (0: none).
typedef std::uint32_t (*StandinLastXWindowFunction)();
}

namespace standin {

// Top left, top right, bottom left, bottom right; with a shift s, quadrant i shows colour i + s.
constexpr std::uint32_t QuadrantRgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

} // namespace standin
