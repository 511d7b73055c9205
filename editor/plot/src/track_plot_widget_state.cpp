/*
 * Keeps the view shared by every row as first and last sample indices under a power-of-two zoom.
 * Zoom changes go through recomputeViewport, which centres a width of (sampleCount - 1) / zoom on
 * the old centre. Scrolling keeps the width and bounds the first index with clampFirst. Each view
 * change passes through setViewport, which emits viewportChanged.
 */
#include "track_plot_widget_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

int TrackPlotWidgetState::clampFirst(int first, int width) const
{
    // last = first + width may reach sampleCount - 1 at most: 1001 samples and width 250 give
    // first from 0 to 750. When width exceeds the count, 0 wins.
    return std::max(0, std::min(first, m_sampleCount - width - 1));
}

void TrackPlotWidgetState::setViewport(int first, int last)
{
    m_first = first;
    m_last = last;
    // Emitted even when the view is unchanged.
    emit viewportChanged(QPoint(m_first, m_last));
}

void TrackPlotWidgetState::setSampleCount(int sampleCount)
{
    m_sampleCount = sampleCount;
    // With no samples the view becomes 0 to sampleCount - 1, which is empty, and painting and
    // positionAt then draw and report nothing.
    if (m_sampleCount < 1)
        m_zoom = 1;
    recomputeViewport();
}

void TrackPlotWidgetState::recomputeViewport()
{
    if (m_zoom == 1) {
        setViewport(0, m_sampleCount - 1);
        return;
    }
    const int width = zoomedWidth();
    const int centre = m_first + (m_last - m_first) / 2;
    const int first = clampFirst(centre - width / 2, width);
    setViewport(first, first + width);
}

bool TrackPlotWidgetState::zoomIn()
{
    // Stops when half the present width is under the minimum: width 100 gives 50, below 51, so
    // false.
    if (m_sampleCount < 1 || (m_last - m_first) / 2 < MinimumZoomWidth)
        return false;
    m_zoom *= 2;
    recomputeViewport();
    return true;
}

bool TrackPlotWidgetState::zoomOut()
{
    if (m_zoom < 2 || m_sampleCount < 1)
        return false;
    m_zoom /= 2;
    recomputeViewport();
    return true;
}

void TrackPlotWidgetState::resetZoom()
{
    m_zoom = 1;
    if (m_sampleCount >= 1)
        setViewport(0, m_sampleCount - 1);
}

void TrackPlotWidgetState::zoomToSelection()
{
    if (m_sampleCount < 1)
        return;
    const int span = std::abs(m_selection.y() - m_selection.x());
    // Doubles the zoom until the width no longer exceeds the span, then halves it until the width
    // covers it: 10001 samples and span 1500 go through 10000, 5000, 2500 and 1250, then back to
    // 2500.
    while (zoomedWidth() > span && zoomedWidth() >= MinimumZoomWidth)
        m_zoom *= 2;
    while (zoomedWidth() < span && m_zoom > 1)
        m_zoom /= 2;
    recomputeViewport();
    const int width = zoomedWidth();
    // The view is centred on the selection's middle, bounded by the path's ends.
    const int first =
        clampFirst(std::min(m_selection.x(), m_selection.y()) + span / 2 - width / 2, width);
    setViewport(first, first + width);
}

bool TrackPlotWidgetState::zoomAround(int index, int steps)
{
    const int oldFirst = m_first;
    const int oldWidth = m_last - m_first;
    const int oldZoom = m_zoom;
    for (; steps > 0 && zoomIn(); --steps) {
    }
    for (; steps < 0 && zoomOut(); ++steps) {
    }
    if (m_zoom == oldZoom || oldWidth <= 0)
        return m_zoom != oldZoom;
    // The same share of the width lies left of `index` before and after.
    const int width = m_last - m_first;
    // 64 bits keep the offset times the new width from overflowing.
    const std::int64_t left = static_cast<std::int64_t>(index - oldFirst) * width / oldWidth;
    const int first = clampFirst(index - static_cast<int>(left), width);
    if (first != m_first)
        setViewport(first, first + width);
    return true;
}

void TrackPlotWidgetState::reveal(int index)
{
    const int width = m_last - m_first;
    // The margin is a tenth of the width: width 1000 keeps index 100 samples inside either edge.
    const int margin = width / 10;
    if (m_sampleCount < 1 || width <= 0)
        return;
    if (index < m_first + margin)
        scrollTo(index - margin);
    else if (index > m_last - margin)
        scrollTo(index + margin - width);
}

void TrackPlotWidgetState::scrollTo(int first)
{
    if (first == m_first)
        return;
    const int width = m_last - m_first;
    const int clamped = clampFirst(first, width);
    setViewport(clamped, clamped + width);
}

int TrackPlotWidgetState::scrollMaximum() const
{
    return m_sampleCount < 1 ? 0 : m_sampleCount - zoomedWidth() - 1;
}

void TrackPlotWidgetState::setCursor(int index, bool bySeek)
{
    m_cursor = index;
    if (bySeek || m_sampleCount < 1)
        return;
    // Playback scrolls once the cursor passes nine tenths of the width: view 0..1000 scrolls at
    // 900, and cursor 950 moves first to 50.
    const int followMark = m_last - (m_last - m_first) / 10;
    if (index >= m_first && index <= m_last) {
        if (index >= followMark)
            scrollTo(m_first + index - followMark);
    } else {
        // A cursor outside the view puts the view's left edge on it, as far as the end allows.
        scrollTo(index);
    }
}
