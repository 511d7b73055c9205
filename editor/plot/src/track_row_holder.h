#pragma once
// One track row: the rotated track name, its legend and its plot widget. Movement rows show the
// live value of their input axis; the trigger row shows the channel signs.
#include "track_plot_widget.h"

#include <QVariant>
#include <QWidget>

class AxisPlotWidget;
class LinearTrajectoryCreatorConfigurationWidget;
class TrackPlotWidgetState;

class TrackRowHolder : public QWidget
{
    Q_OBJECT
public:
    int trackId() const { return m_source.trackId; }
    TrackPlotWidget* plotWidget() const { return m_plot; }

signals:
    void plotWidgetPressEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos);
    void plotWidgetReleaseEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos);
    void plotWidgetMoveEvent(int position);
    void plotWidgetMouseLeaveEvent();
    void inputProcessorConfigurationChanged(QVariant configuration);
    void activated(bool active);

protected:
    // `extra` (may be null) sits between the legend and the plot.
    TrackRowHolder(TrackPlotWidgetState& state, TrackPlotWidgetSource source, QWidget* legend,
                   QWidget* extra, QWidget* parent);

private:
    TrackPlotWidgetSource m_source;
    TrackPlotWidget* m_plot;
};

class MotionTrackRowHolder : public TrackRowHolder
{
    Q_OBJECT
public:
    MotionTrackRowHolder(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                         QWidget* parent = nullptr);
    AxisPlotWidget* axisWidget() const { return m_axis; }
    LinearTrajectoryCreatorConfigurationWidget* smoothingWidget() const { return m_smoothing; }

private:
    AxisPlotWidget* m_axis;
    LinearTrajectoryCreatorConfigurationWidget* m_smoothing;
};

class TriggersTrackRowHolder : public TrackRowHolder
{
    Q_OBJECT
public:
    TriggersTrackRowHolder(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                           QWidget* parent = nullptr);
};

// Builds the row of a track identifier: a trigger row for the trigger track, movement rows
// for the others.
class TrackRowHolderFactory
{
public:
    TrackRowHolder* create(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                           QWidget* parent) const;
};
