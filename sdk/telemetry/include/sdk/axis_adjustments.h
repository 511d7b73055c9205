#pragma once
// The rider's per-axis trim of what the seat gets: each movement axis may be turned round,
// scaled down and moved by an offset. Applied to the path's sample before motion shaping, so the
// limits hold whatever the trim; rest stays 0. The defaults change nothing: the record is left
// exactly as it is.
#include "sdk/motion_shaper.h"

#include <array>

namespace SDK {

constexpr double kMaxAxisOffset = 32768; // units, either way: the whole travel

struct AxisAdjustment
{
    bool invert = false;
    double scalePercent = 100; // 0..100
    double offset = 0;         // units, -kMaxAxisOffset..kMaxAxisOffset

    bool changesNothing() const { return !invert && scalePercent == 100 && offset == 0; }
};

struct AxisAdjustments
{
    std::array<AxisAdjustment, ShapedAxisCount> axes{}; // indexed by movement track id

    bool changeNothing() const;
    // One value of an axis: turned round, scaled, moved, then kept within the travel.
    static float adjust(float value, const AxisAdjustment& adjustment);
};

} // namespace SDK
