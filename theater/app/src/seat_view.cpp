#include "seat_view.h"

#include "ostra/clock.h"
#include "sdk/motion_shaper.h"
#include "sdk/track_ids.h"

#include <QPainter>
#include <QPolygon>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kLampRowHeight = 34;
constexpr double kTravel = 32768.0; // each way from rest
} // namespace

SeatView::SeatView(SeatRing& ring, QWidget* parent) : QWidget(parent), m_ring(ring)
{
    setWindowTitle(tr("Seat view"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(640, 480);
    setMinimumSize(360, 300);
    connect(&m_frame, &QTimer::timeout, this, &SeatView::onFrame);
    m_history.reserve(2 * SeatRing::kCapacity);
    m_incoming.reserve(SeatRing::kCapacity);
    for (int axis = 0; axis < kAxisCount; ++axis)
        m_names[std::size_t(axis)].setText(SDK::trackDisplayName(axis));
    m_triggersTitle.setText(tr("Triggers:"));
    for (int channel = 0; channel < kTriggerCount; ++channel)
        m_lampNumbers[std::size_t(channel)].setText(QString::number(channel + 1));
}

SeatView::~SeatView()
{
    m_ring.setWatched(false);
}

void SeatView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What went out before the window opened (or while it was closed) would draw a gap as a line.
    m_incoming.clear();
    m_ring.readSince(m_cursor, m_incoming);
    m_incoming.clear();
    m_history.clear();
    m_ring.setWatched(true);
    const double hz = screen() ? screen()->refreshRate() : 60.0;
    m_frame.start(std::clamp(int(std::lround(1000.0 / (hz > 1 ? hz : 60.0))), 8, 100));
}

void SeatView::hideEvent(QHideEvent* event)
{
    m_frame.stop();
    m_ring.setWatched(false);
    m_history.clear();
    QWidget::hideEvent(event);
}

void SeatView::onFrame()
{
    m_incoming.clear();
    const bool fresh = m_ring.readSince(m_cursor, m_incoming) > 0;
    if (fresh) {
        m_history.insert(m_history.end(), m_incoming.begin(), m_incoming.end());
        m_current = m_history.back().record;
    }
    const std::uint64_t nowUs = Ostra::now(true);
    const auto old = std::find_if(m_history.begin(), m_history.end(),
                                  [nowUs](const auto& e) { return e.atUs + kHistoryUs >= nowUs; });
    m_history.erase(m_history.begin(), old);
    // A seat that has stood for 10 s shows the same picture frame after frame: not redrawn.
    const bool scrolling = !m_history.empty();
    if (fresh || scrolling || m_scrolling)
        update();
    m_scrolling = scrolling;
}

QRect SeatView::laneRect(int axis) const
{
    const QRect plot = rect().adjusted(6, 6, -6, -kLampRowHeight);
    const int laneHeight = plot.height() / kAxisCount;
    return QRect(plot.left(), plot.top() + axis * laneHeight, plot.width(), laneHeight - 2);
}

QRect SeatView::lampRect(int channel) const
{
    const QRect row(6, height() - kLampRowHeight, width() - 12, kLampRowHeight);
    const int left = row.left() + fontMetrics().horizontalAdvance(tr("Triggers:")) + 10;
    const int diameter = std::min(row.height() - 10, 22);
    return QRect(left + channel * (diameter + 10), row.center().y() - diameter / 2, diameter,
                 diameter);
}

void SeatView::paintEvent(QPaintEvent*)
{
    // Drawn whole each frame: a solid fill and texts laid out once (QStaticText) cost less than
    // copying a prepared picture of the window.
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const std::uint64_t nowUs = Ostra::now(true);
    for (int axis = 0; axis < kAxisCount; ++axis)
        drawLane(painter, axis, laneRect(axis), nowUs);
    const QRect row(6, height() - kLampRowHeight, width() - 12, kLampRowHeight);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawStaticText(row.left(), row.center().y() - fontMetrics().height() / 2,
                           m_triggersTitle);
    for (int channel = 0; channel < kTriggerCount; ++channel) {
        const QRect lamp = lampRect(channel);
        const bool lit = (m_current.triggers >> channel) & 1u;
        painter.setBrush(lit ? QColor(0xf5, 0xa6, 0x23) : palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawEllipse(lamp);
        painter.setPen(palette().color(QPalette::Text));
        const QStaticText& number = m_lampNumbers[std::size_t(channel)];
        painter.drawStaticText(
            lamp.center() - QPoint(int(number.size().width() / 2), int(number.size().height() / 2)),
            number);
    }
}

void SeatView::drawLane(QPainter& painter, int axis, const QRect& lane, std::uint64_t nowUs)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(lane);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0, Qt::DashLine));
    painter.drawLine(lane.left(), lane.center().y(), lane.right(), lane.center().y());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawStaticText(lane.left() + 6, lane.top() + 2, m_names[std::size_t(axis)]);
    const double middle = lane.center().y();
    const double half = lane.height() / 2.0 - 2;
    const auto yOf = [&](float value) {
        return int(std::lround(middle - half * std::clamp(double(value) / kTravel, -1.0, 1.0)));
    };
    const auto xOf = [&](std::uint64_t atUs) {
        const double age = double(nowUs - std::min(atUs, nowUs)) / double(kHistoryUs);
        return lane.right() - int(std::lround(age * lane.width()));
    };
    // One point per pixel column at most: the newest value of that column.
    QPolygon line;
    line.reserve(int(std::min<std::size_t>(m_history.size(), std::size_t(lane.width()))) + 1);
    for (const SeatRing::Entry& entry : m_history) {
        const QPoint point(xOf(entry.atUs), yOf(SDK::movementField(entry.record, axis)));
        if (!line.isEmpty() && line.back().x() == point.x())
            line.back() = point;
        else
            line.append(point);
    }
    if (!line.isEmpty())
        line.append(QPoint(lane.right(), line.back().y())); // the seat holds its last place
    // A cosmetic pen (width 0) takes the raster engine's fast line path.
    painter.setPen(QPen(QColor(0x1f, 0x6f, 0xc4), 0));
    painter.drawPolyline(line);
    painter.setPen(palette().color(QPalette::Text));
    const QString value = QString::number(double(SDK::movementField(m_current, axis)), 'f', 0);
    painter.drawText(lane.right() - 6 - fontMetrics().horizontalAdvance(value),
                     lane.top() + 2 + fontMetrics().ascent(), value);
}
