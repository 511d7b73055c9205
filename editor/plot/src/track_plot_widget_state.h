#pragma once
// The view shared by all track rows: play cursor, selection, visible sample range and zoom.
// Every row reads it, so the rows scroll and zoom together.
#include "point_handles.h"

#include <QObject>
#include <QPoint>

#include <algorithm>

class TrackPlotWidgetState : public QObject
{
    Q_OBJECT
public:
    // Zooming stops before fewer than about twice this many samples would be visible.
    static constexpr int MinimumZoomWidth = 51;

    using QObject::QObject;

    int cursor() const { return m_cursor; }
    QPoint selection() const { return m_selection; }
    int first() const { return m_first; }
    int last() const { return m_last; }
    QPoint viewport() const { return QPoint(m_first, m_last); }
    int zoom() const { return m_zoom; }
    int sampleCount() const { return m_sampleCount; } // -1: no motion path
    // Where the rows take the handles of tracks edited as points (none by default).
    void setHandleSource(PlotHandleSource source) { m_handles = std::move(source); }
    const PlotHandleSource& handleSource() const { return m_handles; }

    void setSampleCount(int sampleCount);
    void setSelection(QPoint selection) { m_selection = selection; }
    bool hasSelection() const { return m_selection != QPoint(0, 0); }
    // A cursor set by a seek leaves the view; otherwise the view follows it past 90 % of the width.
    void setCursor(int index, bool bySeek);

    bool zoomIn();
    bool zoomOut();
    void resetZoom();
    void zoomToSelection();
    // Zooms in (steps > 0) or out (steps < 0) by a power of two per step, keeping `index` where it
    // is on screen, as far as the ends of the path allow; false when the zoom stayed.
    bool zoomAround(int index, int steps);
    void scrollTo(int first);
    // Scrolls the least that brings `index` into view with a tenth of the width beside it.
    void reveal(int index);
    // What one wheel notch or scroll-bar step moves the view by: a tenth of the visible span.
    int scrollStep() const { return std::max(1, (m_last - m_first) / 10); }
    // The largest first index the view can scroll to.
    int scrollMaximum() const;

signals:
    void viewportChanged(QPoint viewport);

private:
    void recomputeViewport();
    void setViewport(int first, int last);
    int zoomedWidth() const { return (m_sampleCount - 1) / m_zoom; }
    int clampFirst(int first, int width) const;

    int m_cursor = 0;
    QPoint m_selection;
    int m_first = 0;
    int m_last = 0;
    int m_zoom = 1;
    int m_sampleCount = -1;
    PlotHandleSource m_handles;
};
