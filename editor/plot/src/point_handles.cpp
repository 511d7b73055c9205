/*
 * Draws a row's point handles in two passes. First come dashed lines from each dragged handle to
 * its neighbours in the vector, then a square for every handle, so the squares cover the line
 * ends.
 */
#include "point_handles.h"

#include <QPainter>

namespace PointHandles {

void paint(QPainter& painter, const std::vector<PlotHandle>& handles,
           const std::function<int(int)>& x, const std::function<int(int)>& y)
{
    // Saving and restoring leaves the caller's pen, brush, opacity and antialiasing as they were,
    // while the handles are drawn opaque and unsmoothed.
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t k = 0; k < handles.size(); ++k) {
        if (!handles[k].dragged)
            continue;
        painter.setPen(QPen(QColor(255, 200, 60), 1, Qt::DashLine));
        const QPoint at(x(handles[k].index), y(handles[k].value));
        if (k > 0)
            painter.drawLine(QPoint(x(handles[k - 1].index), y(handles[k - 1].value)), at);
        if (k + 1 < handles.size())
            painter.drawLine(at, QPoint(x(handles[k + 1].index), y(handles[k + 1].value)));
    }
    for (const PlotHandle& handle : handles) {
        const QRect square(x(handle.index) - HalfSize, y(handle.value) - HalfSize, 2 * HalfSize + 1,
                           2 * HalfSize + 1);
        // A selected or dragged handle is drawn in orange, one pixel larger on each side. With
        // HalfSize 3 the square is 7 pixels, or 9 when marked.
        const bool marked = handle.selected || handle.dragged;
        painter.setPen(QPen(marked ? QColor(255, 200, 60) : QColor(Qt::white), 1));
        painter.setBrush(marked ? QColor(255, 140, 0) : QColor(30, 90, 50));
        painter.drawRect(marked ? square.adjusted(-1, -1, 1, 1) : square);
    }
    painter.restore();
}

} // namespace PointHandles
