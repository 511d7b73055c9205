/*
 * Keeps each movement axis's inversion, scale and offset in a settings store under per-axis keys
 * built by perAxisKey, such as "AxisScale_N". Loading walks every one of ShapedAxisCount axes
 * through the shared readers, so an unusable stored value keeps its default and is logged under
 * "Axes". Saving writes the values back without range checks.
 */
#include "sdk/axis_adjustment_settings.h"

#include "sdk/settings_values.h"

namespace AxisAdjustmentKeys {

QString invert(int axis)
{
    return perAxisKey("AxisInvert", axis);
}

QString scale(int axis)
{
    return perAxisKey("AxisScale", axis);
}

QString offset(int axis)
{
    return perAxisKey("AxisOffset", axis);
}

} // namespace AxisAdjustmentKeys

namespace {
constexpr const char* kArea = "Axes";
} // namespace

SDK::AxisAdjustments loadAxisAdjustments(QSettings& store)
{
    using namespace AxisAdjustmentKeys;
    SDK::AxisAdjustments adjustments;
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        SDK::AxisAdjustment& adjustment = adjustments.axes[std::size_t(axis)];
        // readSettingsSwitch takes a C string, so the key is turned into UTF-8 first.
        adjustment.invert =
            readSettingsSwitch(store, invert(axis).toUtf8().constData(), false, kArea);
        // A percentage from 0 to 100; the default of 100 leaves the axis unscaled.
        adjustment.scalePercent = readSettingsNumber(store, scale(axis), 100, 0, 100, kArea);
        adjustment.offset = readSettingsNumber(store, offset(axis), 0, -SDK::kMaxAxisOffset,
                                               SDK::kMaxAxisOffset, kArea);
    }
    return adjustments;
}

void saveAxisAdjustments(QSettings& store, const SDK::AxisAdjustments& adjustments)
{
    using namespace AxisAdjustmentKeys;
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        const SDK::AxisAdjustment& adjustment = adjustments.axes[std::size_t(axis)];
        store.setValue(invert(axis), adjustment.invert);
        store.setValue(scale(axis), adjustment.scalePercent);
        store.setValue(offset(axis), adjustment.offset);
    }
}
