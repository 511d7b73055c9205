/*
 * The preview runs the motion shaper over one fixed jump and draws the jump and the shaped answer.
 * The page keeps its own copy of the shaping settings and shows the limits of one axis at a time
 * in two spin boxes. After each change from a control it writes that copy, redraws the preview for
 * the shown axis and emits the whole copy. A preset fills every axis at once, while editing a spin
 * box changes only the shown axis and switches the preset box to Custom; m_updating keeps
 * showAxis's own loading of the spin boxes from counting as an edit.
 */
#include "shaping_page.h"

#include "sdk/shaping_settings.h"
#include "sdk/track_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// One pass is 10 ms, the step the shaper is run with, so kPasses is 2500 / 10 = 250 passes.
constexpr double kPassS = 0.010;
constexpr int kPasses = ShapingPreview::kPreviewMs / 10;
} // namespace

ShapingPreview::ShapingPreview(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(70);
    setToolTip(tr("Grey: a jump in the motion path; blue: how the seat follows it"));
}

std::vector<double> ShapingPreview::target()
{
    // Every pass starts at rest (0), and only passes 20 to 139 are raised.
    std::vector<double> values(kPasses, 0.0);
    // Up at 0.2 s, back down at 1.4 s: long enough for the gentlest preset to get there.
    for (int pass = 20; pass < 140; ++pass)
        values[std::size_t(pass)] = kDeflection;
    return values;
}

void ShapingPreview::setLimits(const SDK::AxisLimits& limits, bool enabled)
{
    // The position the shaper returns for one pass is fed back into the next pass, together with
    // speed and following. With shaping off, the answer is the path itself, so the blue line
    // covers the grey one.
    const std::vector<double> path = target();
    m_shaped.clear();
    double position = 0;
    double speed = 0;
    bool following = true;
    for (double wanted : path) {
        position = enabled ? SDK::MotionShaper::stepAxis(position, speed, following, wanted, limits,
                                                         kPassS)
                           : wanted;
        m_shaped.push_back(position);
    }
    // Only schedules a repaint; paintEvent draws from m_shaped.
    update();
}

void ShapingPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    // The inset keeps the 2 px pen inside the widget at the extreme values.
    const QRectF area = QRectF(rect()).adjusted(4, 6, -4, -6);
    // Pass 0 maps to the left edge and pass 249 to the right edge; a value of 0 maps to the bottom
    // and kDeflection to the top, so 5000 lands halfway up. A value above kDeflection is drawn
    // above the area.
    auto point = [&](std::size_t pass, double value) {
        return QPointF(area.left() + area.width() * double(pass) / double(kPasses - 1),
                       area.bottom() - area.height() * value / kDeflection);
    };
    auto draw = [&](const std::vector<double>& values, const QColor& colour) {
        QPainterPath line;
        for (std::size_t pass = 0; pass < values.size(); ++pass)
            pass == 0 ? line.moveTo(point(pass, values[pass]))
                      : line.lineTo(point(pass, values[pass]));
        painter.setPen(QPen(colour, 2));
        painter.drawPath(line);
    };
    // The grey target is drawn first so the shaped blue line lies on top of it.
    draw(target(), palette().color(QPalette::Mid));
    draw(m_shaped, QColor(30, 110, 200));
}

ShapingPage::ShapingPage(const SDK::ShapingSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    m_enabled = new QCheckBox(tr("Shape the seat's motion (soft starts, limits)"), this);
    m_enabled->setChecked(settings.enabled);
    m_preset = new QComboBox(this);
    for (const ShapingPreset& preset : kShapingPresets)
        m_preset->addItem(tr(preset.name));
    m_preset->addItem(tr("Custom"));
    m_axis = new QComboBox(this);
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis)
        m_axis->addItem(SDK::trackDisplayName(axis));
    m_speed = new QDoubleSpinBox(this);
    m_speed->setRange(1, kMaxShapingLimit);
    m_speed->setDecimals(0);
    m_speed->setSingleStep(1000);
    m_speed->setSuffix(tr(" /s"));
    m_acceleration = new QDoubleSpinBox(this);
    m_acceleration->setRange(1, kMaxShapingLimit);
    m_acceleration->setDecimals(0);
    m_acceleration->setSingleStep(10000);
    m_acceleration->setSuffix(tr(" /s²"));
    m_returnToRest = new QCheckBox(tr("Return to rest when the player stops or closes"), this);
    m_returnToRest->setChecked(settings.returnToRest);
    m_preview = new ShapingPreview(this);

    auto* form = new QFormLayout;
    form->addRow(tr("Preset:"), m_preset);
    form->addRow(tr("Axis:"), m_axis);
    form->addRow(tr("Maximum speed:"), m_speed);
    form->addRow(tr("Maximum acceleration:"), m_acceleration);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addLayout(form);
    layout->addWidget(m_returnToRest);
    layout->addWidget(m_preview, 1);

    // The preset that matches every axis, or "Custom".
    int preset = m_preset->count() - 1;
    for (int i = 0; i < int(std::size(kShapingPresets)); ++i) {
        bool all = true;
        // A preset matches only if every axis equals it in both limits, compared exactly. When
        // several presets match, the last one wins.
        for (const SDK::AxisLimits& limits : settings.limits.axes)
            all = all && limits.maxSpeed == kShapingPresets[i].limits.maxSpeed &&
                  limits.maxAcceleration == kShapingPresets[i].limits.maxAcceleration;
        if (all)
            preset = i;
    }
    // activated is emitted only by the user, so this selection does not run applyPreset.
    m_preset->setCurrentIndex(preset);
    // The combo box is at axis 0 after its items were added, and no signal is connected yet, so
    // nothing is emitted.
    showAxis();

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.enabled = on;
        changed();
    });
    connect(m_returnToRest, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.returnToRest = on;
        changed();
    });
    // activated rather than currentIndexChanged, so that the programmatic switch to Custom in
    // onLimitEdited does not re-apply a preset.
    connect(m_preset, qOverload<int>(&QComboBox::activated), this, &ShapingPage::applyPreset);
    connect(m_axis, qOverload<int>(&QComboBox::currentIndexChanged), this, &ShapingPage::showAxis);
    connect(m_speed, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ShapingPage::onLimitEdited);
    connect(m_acceleration, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ShapingPage::onLimitEdited);
}

void ShapingPage::showAxis()
{
    const SDK::AxisLimits& limits = m_settings.limits.axes[std::size_t(m_axis->currentIndex())];
    // Each setValue emits valueChanged. Without this flag, onLimitEdited would write back
    // half-loaded limits (new speed, old acceleration) and switch the preset box to Custom.
    m_updating = true;
    m_speed->setValue(limits.maxSpeed);
    m_acceleration->setValue(limits.maxAcceleration);
    m_updating = false;
    // Only the preview is refreshed here; nothing changed, so nothing is emitted.
    m_preview->setLimits(limits, m_settings.enabled);
}

void ShapingPage::applyPreset(int index)
{
    // The index equal to the number of presets is "Custom".
    if (index < 0 || index >= int(std::size(kShapingPresets)))
        return; // "Custom": the limits stay as they are
    // The preset replaces the limits of every axis, not just the shown one.
    m_settings.limits.axes.fill(kShapingPresets[index].limits);
    showAxis();
    changed();
}

void ShapingPage::onLimitEdited()
{
    if (m_updating)
        return;
    SDK::AxisLimits& limits = m_settings.limits.axes[std::size_t(m_axis->currentIndex())];
    limits.maxSpeed = m_speed->value();
    limits.maxAcceleration = m_acceleration->value();
    // Any edit shows Custom, even one that ends on a preset's exact values.
    m_preset->setCurrentIndex(m_preset->count() - 1);
    changed();
}

void ShapingPage::changed()
{
    // Every change from the UI passes through here, so the preview always shows the shown axis
    // under the current enabled state.
    m_preview->setLimits(m_settings.limits.axes[std::size_t(m_axis->currentIndex())],
                         m_settings.enabled);
    emit shapingChangedByUi(m_settings);
}
