#include "sdk/axis_adjustments.h"

#include <algorithm>
#include <cmath>

namespace SDK {

namespace {
constexpr double kTravelEnd = 32768; // units either way
} // namespace

bool AxisAdjustments::changeNothing() const
{
    return std::all_of(axes.begin(), axes.end(),
                       [](const AxisAdjustment& axis) { return axis.changesNothing(); });
}

float AxisAdjustments::adjust(float value, const AxisAdjustment& adjustment)
{
    if (adjustment.changesNothing())
        return value;
    const double scale = std::clamp(adjustment.scalePercent, 0.0, 100.0) / 100.0;
    const double offset = std::clamp(adjustment.offset, -kMaxAxisOffset, kMaxAxisOffset);
    const double turned = adjustment.invert ? -double(value) : double(value);
    // + 0.0 turns a negative zero into rest as the block has always had it.
    const double moved = turned * scale + offset + 0.0;
    if (std::isnan(moved))
        return value;
    return float(std::clamp(moved, -kTravelEnd, kTravelEnd));
}

} // namespace SDK
