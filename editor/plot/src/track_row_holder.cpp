#include "track_row_holder.h"
#include "plot_legends.h"

#include "sdk/track_ids.h"

#include <QHBoxLayout>

namespace {

constexpr int LegendWidth = 120;

QWidget* makeAxisLegend(int trackId, QWidget* parent)
{
    auto* legend = new AxisPlotWidget(SDK::trackDisplayName(trackId), parent);
    legend->setFixedWidth(LegendWidth);
    return legend;
}

QWidget* makeTriggerLegend(QWidget* parent)
{
    auto* legend = new TriggersPlotLegendWidget(parent);
    legend->setFixedWidth(LegendWidth);
    return legend;
}

} // namespace

TrackRowHolder::TrackRowHolder(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                               QWidget* legend, QWidget* parent)
    : QWidget(parent), m_source(source), m_plot(new TrackPlotWidget(state, source, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(4);
    // The trigger row names itself sideways; a movement row's name heads its input bar.
    if (source.trackId == SDK::Triggers)
        layout->addWidget(new VerticalLabel(SDK::trackDisplayName(source.trackId), this));
    legend->setParent(this);
    legend->setToolTip(SDK::trackDisplayName(source.trackId));
    layout->addWidget(legend);
    layout->addWidget(m_plot, 1);
    connect(m_plot, &TrackPlotWidget::pressEvent, this, &TrackRowHolder::plotWidgetPressEvent);
    connect(m_plot, &TrackPlotWidget::releaseEvent, this, &TrackRowHolder::plotWidgetReleaseEvent);
    connect(m_plot, &TrackPlotWidget::moveEvent, this, &TrackRowHolder::plotWidgetMoveEvent);
    connect(m_plot, &TrackPlotWidget::mouseLeaveEvent, this,
            &TrackRowHolder::plotWidgetMouseLeaveEvent);
}

MotionTrackRowHolder::MotionTrackRowHolder(TrackPlotWidgetState& state,
                                           TrackPlotWidgetSource source, QWidget* parent)
    : TrackRowHolder(state, source, makeAxisLegend(source.trackId, nullptr), parent)
{
    m_axis = findChild<AxisPlotWidget*>();
}

TriggersTrackRowHolder::TriggersTrackRowHolder(TrackPlotWidgetState& state,
                                               TrackPlotWidgetSource source, QWidget* parent)
    : TrackRowHolder(state, source, makeTriggerLegend(nullptr), parent)
{
}

TrackRowHolder* TrackRowHolderFactory::create(TrackPlotWidgetState& state,
                                              TrackPlotWidgetSource source, QWidget* parent) const
{
    if (source.trackId == SDK::Triggers)
        return new TriggersTrackRowHolder(state, source, parent);
    return new MotionTrackRowHolder(state, source, parent);
}
