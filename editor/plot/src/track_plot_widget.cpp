#include "track_plot_widget.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"
#include "track_plot_widget_state.h"

#include "sdk/track_storage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int GridSpacing = 1000;    // samples between grid lines
constexpr int EighthsPerNotch = 120; // a wheel's angle delta per notch (15 degrees)

} // namespace

TrackPlotWidget::TrackPlotWidget(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_source(source)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(72);
}

int TrackPlotWidget::positionAt(int x) const
{
    if (!m_source.storage || m_state.sampleCount() < 1)
        return -1;
    return PlotGeometry::sampleAt(x, rect().right(), m_state.first(), m_state.last());
}

int TrackPlotWidget::samplesAcross(int pixels) const
{
    const std::int64_t right = std::max(rect().right(), 1);
    const std::int64_t span = std::max(m_state.last() - m_state.first(), 0);
    return static_cast<int>(span * pixels / right);
}

void TrackPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const bool active = !m_source.storage || m_source.storage->isTrackEnabled(m_source.trackId);
    painter.setOpacity(active ? 1.0 : 0.5);
    const QRect area = rect();
    const int right = area.right();
    const int first = m_state.first();
    const int last = m_state.last();
    const int count = m_state.sampleCount();
    const auto x = [&](int index) { return PlotGeometry::sampleX(right, index, first, last); };

    painter.fillRect(area, Qt::black);
    painter.setPen(PlotColours::grid());
    painter.drawLine(0, area.height() / 2, right, area.height() / 2);
    if (count < 1 || last <= first)
        return;

    const int recordedFrom = std::max(m_recordedRange.x(), first);
    const int recordedTo = std::min({m_recordedRange.y(), last, count - 1});
    if (recordedTo > recordedFrom)
        painter.fillRect(QRect(QPoint(x(recordedFrom), 0), QPoint(x(recordedTo), area.bottom())),
                         PlotColours::recorded());
    {
        PainterDevice device(painter);
        if (SDK::IPainter* trackPainter =
                m_source.storage ? m_source.storage->trackPainter(m_source.trackId) : nullptr)
            trackPainter->paint(device, {first, last}, area);
    }

    if (m_state.hasSelection()) {
        const QPoint selection = m_state.selection();
        const int start = std::clamp(std::min(selection.x(), selection.y()), first, last);
        const int end = std::clamp(std::max(selection.x(), selection.y()), first, last);
        painter.fillRect(QRect(QPoint(x(start), 0), QPoint(x(end), area.bottom())),
                         PlotColours::selection());
    }

    if (area.width() < (last - first) / GridSpacing) {
        painter.fillRect(area, PlotColours::grid());
    } else {
        painter.setPen(PlotColours::grid());
        for (int index = (first / GridSpacing + 1) * GridSpacing; index <= last;
             index += GridSpacing)
            painter.drawLine(x(index), 0, x(index), area.bottom());
    }

    painter.setPen(PlotColours::cursor());
    const int cursorX = x(m_state.cursor());
    painter.drawLine(cursorX, 0, cursorX, area.bottom());
}

void TrackPlotWidget::mousePressEvent(QMouseEvent* event)
{
    const int position = positionAt(event->pos().x());
    if (position >= 0)
        emit pressEvent(position, event->button(), event->globalPos());
}

void TrackPlotWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const int position = positionAt(event->pos().x());
    if (position >= 0)
        emit releaseEvent(position, event->button(), event->globalPos());
}

void TrackPlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int position = positionAt(event->pos().x());
    if (position >= 0)
        emit moveEvent(position);
}

void TrackPlotWidget::leaveEvent(QEvent*)
{
    emit mouseLeaveEvent();
}

void TrackPlotWidget::wheelEvent(QWheelEvent* event)
{
    const int position = positionAt(static_cast<int>(event->position().x()));
    if (position < 0 || (event->modifiers() & Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint delta = event->angleDelta();
    m_wheelEighths += delta.y() != 0 ? delta.y() : -delta.x(); // a sideways turn scrolls too
    const int notches = m_wheelEighths / EighthsPerNotch;
    m_wheelEighths -= notches * EighthsPerNotch;
    if (notches != 0)
        emit wheelTurned(position, notches, event->modifiers());
}
