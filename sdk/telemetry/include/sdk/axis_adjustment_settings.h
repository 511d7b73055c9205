#pragma once
// The per-axis trim (SDK::AxisAdjustments) as Rivelle's settings store keeps it. The keys and
// defaults live here and in SDK::AxisAdjustment only.
#include "sdk/axis_adjustments.h"

#include <QSettings>
#include <QString>

namespace AxisAdjustmentKeys {
QString invert(int axis); // "AxisInvert_N", bool, false
QString scale(int axis);  // "AxisScale_N", percent 0..100, 100
QString offset(int axis); // "AxisOffset_N", units -32768..32768, 0
} // namespace AxisAdjustmentKeys

// Reads the trim; a value that cannot be used takes the default and is logged.
SDK::AxisAdjustments loadAxisAdjustments(QSettings& store);
void saveAxisAdjustments(QSettings& store, const SDK::AxisAdjustments& adjustments);
