/*
 * Builds one track row: an optional sideways name, a legend, a fixed-width extra column and the
 * plot, side by side, with the plot's mouse signals forwarded as the row's own. The name, legend
 * and extra widths add up the same on both row kinds, so plots start at the same x and line up
 * with the shared view. The factory picks the trigger row for the trigger track and a movement row
 * with an input smoothing widget for any other.
 */
#include "track_row_holder.h"
#include "linear_trajectory_creator_configuration_widget.h"
#include "plot_legends.h"

#include "sdk/track_ids.h"

#include <QHBoxLayout>

namespace {

constexpr int LegendWidth = 120;
// The column beside the legend (input smoothing on movement rows): the same on every row, so
// that a sample sits at the same x in all of them.
constexpr int ExtraColumnWidth = 80; // room for "Input smoothness" in the small font

QWidget* fixedWidth(QWidget* widget)
{
    widget->setFixedWidth(ExtraColumnWidth);
    return widget;
}

// Built without a parent; the row's constructor takes ownership.
QWidget* makeAxisLegend(int trackId, QWidget* parent)
{
    auto* legend = new AxisPlotWidget(SDK::trackDisplayName(trackId), parent);
    legend->setFixedWidth(LegendWidth);
    return legend;
}

constexpr int RowSpacing = 4;
constexpr int VerticalLabelWidth = 20;

// The sideways name and the channel signs together take a movement legend's width.
QWidget* makeTriggerLegend(QWidget* parent)
{
    auto* legend = new TriggersPlotLegendWidget(parent);
    legend->setFixedWidth(LegendWidth - VerticalLabelWidth - RowSpacing);
    return legend;
}

} // namespace

TrackRowHolder::TrackRowHolder(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                               QWidget* legend, QWidget* extra, QWidget* parent)
    : QWidget(parent), m_source(source), m_plot(new TrackPlotWidget(state, source, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(RowSpacing);
    // The trigger row names itself sideways; a movement row's name heads its input bar.
    if (source.trackId == SDK::Triggers) {
        auto* name = new VerticalLabel(SDK::trackDisplayName(source.trackId), this);
        name->setFixedWidth(VerticalLabelWidth);
        layout->addWidget(name);
    }
    // Reparenting makes the row own the legend and the extra widget, so they go when the row is
    // deleted.
    legend->setParent(this);
    legend->setToolTip(SDK::trackDisplayName(source.trackId));
    layout->addWidget(legend);
    if (extra) {
        extra->setParent(this);
        layout->addWidget(extra);
    }
    // Stretch 1 gives the plot all the width left after the fixed columns.
    layout->addWidget(m_plot, 1);
    // The plot's signals are connected to the row's signals, so the row re-emits them unchanged.
    connect(m_plot, &TrackPlotWidget::pressEvent, this, &TrackRowHolder::plotWidgetPressEvent);
    connect(m_plot, &TrackPlotWidget::releaseEvent, this, &TrackRowHolder::plotWidgetReleaseEvent);
    connect(m_plot, &TrackPlotWidget::moveEvent, this, &TrackRowHolder::plotWidgetMoveEvent);
    connect(m_plot, &TrackPlotWidget::mouseLeaveEvent, this,
            &TrackRowHolder::plotWidgetMouseLeaveEvent);
}

MotionTrackRowHolder::MotionTrackRowHolder(TrackPlotWidgetState& state,
                                           TrackPlotWidgetSource source, QWidget* parent)
    : TrackRowHolder(state, source, makeAxisLegend(source.trackId, nullptr),
                     fixedWidth(new LinearTrajectoryCreatorConfigurationWidget()), parent)
{
    // The legend and extra widget are built before the base constructor runs and only found among
    // the row's children after it has reparented them.
    m_axis = findChild<AxisPlotWidget*>();
    m_smoothing = findChild<LinearTrajectoryCreatorConfigurationWidget*>();
    connect(m_smoothing, &InputProcessorConfigurationWidget::configurationChanged, this,
            &TrackRowHolder::inputProcessorConfigurationChanged);
}

TriggersTrackRowHolder::TriggersTrackRowHolder(TrackPlotWidgetState& state,
                                               TrackPlotWidgetSource source, QWidget* parent)
    : TrackRowHolder(state, source, makeTriggerLegend(nullptr), fixedWidth(new QWidget()), parent)
{
}

TrackRowHolder* TrackRowHolderFactory::create(TrackPlotWidgetState& state,
                                              TrackPlotWidgetSource source, QWidget* parent) const
{
    if (source.trackId == SDK::Triggers)
        return new TriggersTrackRowHolder(state, source, parent);
    return new MotionTrackRowHolder(state, source, parent);
}
