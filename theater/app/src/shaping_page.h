#pragma once
// The "Motion shaping" page of the settings dialog: shaping on or off, a preset or the limits of
// each axis, return to rest, and a preview of how one axis answers a jump under those limits.
#include "sdk/motion_shaper.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

// Draws a jump of the path (0 to a deflection and back) and the seat's shaped answer.
class ShapingPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ShapingPreview(QWidget* parent = nullptr);
    void setLimits(const SDK::AxisLimits& limits, bool enabled);
    // The shaped answer, one value per 10 ms pass over kPreviewMs.
    const std::vector<double>& shaped() const { return m_shaped; }
    static std::vector<double> target();
    static constexpr int kPreviewMs = 2500;
    static constexpr double kDeflection = 10000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_shaped;
};

class ShapingPage : public QWidget
{
    Q_OBJECT
public:
    explicit ShapingPage(const SDK::ShapingSettings& settings, QWidget* parent = nullptr);
    SDK::ShapingSettings settings() const { return m_settings; }
    ShapingPreview* preview() const { return m_preview; }

signals:
    void shapingChangedByUi(SDK::ShapingSettings settings);

private:
    void showAxis();
    void applyPreset(int index);
    void onLimitEdited();
    void changed();

    SDK::ShapingSettings m_settings;
    QCheckBox* m_enabled;
    QComboBox* m_preset;
    QComboBox* m_axis;
    QDoubleSpinBox* m_speed;
    QDoubleSpinBox* m_acceleration;
    QCheckBox* m_returnToRest;
    ShapingPreview* m_preview;
    bool m_updating = false;
};
