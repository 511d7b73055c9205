/*
 * Builds an editor grid with one row per shaped axis, each holding an invert box, a 0 to 100
 * percent scale and an offset, all seeded from the given adjustments. Any edit in any row reads
 * every row back through adjustments() and emits the whole set with axisAdjustmentsChangedByUi, so
 * listeners always get a full snapshot rather than a single field. Reset puts every row back to no
 * inversion, 100 percent and zero offset, then emits once.
 */
#include "axes_page.h"

#include "sdk/track_ids.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

AxesPage::AxesPage(const SDK::AxisAdjustments& adjustments, QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Invert"), this), 0, 1);
    grid->addWidget(new QLabel(tr("Scale"), this), 0, 2);
    grid->addWidget(new QLabel(tr("Offset"), this), 0, 3);
    // Row 0 holds the column headings, so axis n goes on grid row n + 1.
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        const SDK::AxisAdjustment& adjustment = adjustments.axes[std::size_t(axis)];
        Row& row = m_rows[std::size_t(axis)];
        row.invert = new QCheckBox(this);
        row.invert->setChecked(adjustment.invert);
        row.invert->setAccessibleName(SDK::trackDisplayName(axis) + tr(" invert"));
        row.scale = new QSpinBox(this);
        row.scale->setRange(0, 100);
        row.scale->setSuffix(QStringLiteral(" %"));
        // The stored percentage is rounded to the whole percent the spin box shows, e.g. 37.6
        // becomes 38, and adjustments() then hands back 38.0 rather than the original value.
        row.scale->setValue(int(std::lround(adjustment.scalePercent)));
        row.offset = new QDoubleSpinBox(this);
        row.offset->setRange(-SDK::kMaxAxisOffset, SDK::kMaxAxisOffset);
        row.offset->setDecimals(0);
        row.offset->setSingleStep(100);
        row.offset->setValue(adjustment.offset);
        grid->addWidget(new QLabel(SDK::trackDisplayName(axis), this), axis + 1, 0);
        grid->addWidget(row.invert, axis + 1, 1, Qt::AlignCenter);
        grid->addWidget(row.scale, axis + 1, 2);
        grid->addWidget(row.offset, axis + 1, 3);
        // All three widgets of this row share this handler; it ignores which one changed and
        // rebuilds every axis.
        const auto changed = [this] { emit axisAdjustmentsChangedByUi(this->adjustments()); };
        connect(row.invert, &QCheckBox::toggled, this, changed);
        connect(row.scale, qOverload<int>(&QSpinBox::valueChanged), this, changed);
        connect(row.offset, qOverload<double>(&QDoubleSpinBox::valueChanged), this, changed);
    }
    grid->setColumnStretch(0, 1);

    auto* reset = new QPushButton(tr("Reset"), this);
    reset->setObjectName(QStringLiteral("axesReset"));
    connect(reset, &QPushButton::clicked, this, [this] {
        for (Row& row : m_rows) {
            // Signals stay blocked while a row is rewritten, so the reset emits one snapshot after
            // all rows instead of up to three per row carrying half-reset values.
            const QSignalBlocker invert(row.invert), scale(row.scale), offset(row.offset);
            row.invert->setChecked(false);
            row.scale->setValue(100);
            row.offset->setValue(0);
        }
        emit axisAdjustmentsChangedByUi(this->adjustments());
    });
    auto* note = new QLabel(
        tr("Applied to the motion path before motion shaping; the rest position is not moved."),
        this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(reset, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

SDK::AxisAdjustments AxesPage::adjustments() const
{
    SDK::AxisAdjustments adjustments;
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis) {
        const Row& row = m_rows[std::size_t(axis)];
        adjustments.axes[std::size_t(axis)] = {row.invert->isChecked(), double(row.scale->value()),
                                               row.offset->value()};
    }
    return adjustments;
}
