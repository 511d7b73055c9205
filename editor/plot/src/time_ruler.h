#pragma once
// The time ruler above the track rows: labelled ticks over the rows' plots (mm:ss, then tenths
// and hundredths as the zoom deepens, labels never overlapping) and the play position.
#include "time_labels.h"

#include <QPointer>
#include <QWidget>

class TrackPlotWidgetState;

class TimeRuler : public QWidget
{
    Q_OBJECT
public:
    // Space between two labels.
    static constexpr int LabelGapPx = 14;

    TimeRuler(const TrackPlotWidgetState& state, QWidget* parent = nullptr);

    // The plot whose columns the ruler's ticks line up with (null: none, nothing drawn).
    void followPlot(QWidget* plot);
    void setIntervalMs(qint64 intervalMs) { m_intervalMs = intervalMs > 0 ? intervalMs : 10; }
    qint64 intervalMs() const { return m_intervalMs; }
    // Where the followed plot's columns 0 and right lie in the ruler; false without a plot.
    bool plotColumns(int& left, int& right) const;
    // The spacing the ruler draws at its present width and zoom.
    RulerScale scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool withHours() const;

    const TrackPlotWidgetState& m_state;
    QPointer<QWidget> m_plot;
    qint64 m_intervalMs = 10;
};
