#pragma once
// The "Axes" page of the settings dialog: per movement axis, turn it round, scale it down and
// move it by an offset (what the seat gets, before motion shaping).
#include "sdk/axis_adjustments.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

class AxesPage : public QWidget
{
    Q_OBJECT
public:
    explicit AxesPage(const SDK::AxisAdjustments& adjustments, QWidget* parent = nullptr);
    SDK::AxisAdjustments adjustments() const;

signals:
    void axisAdjustmentsChangedByUi(SDK::AxisAdjustments adjustments);

private:
    struct Row
    {
        QCheckBox* invert;
        QSpinBox* scale;
        QDoubleSpinBox* offset;
    };
    std::array<Row, SDK::ShapedAxisCount> m_rows{};
};
