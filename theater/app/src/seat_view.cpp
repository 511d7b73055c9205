#include "seat_view.h"

#include "ostra/clock.h"
#include "sdk/motion_shaper.h"
#include "sdk/track_ids.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kMargin = 6;
constexpr int kLampRowHeight = 34;
constexpr double kTravel = 32768.0; // each way from rest
constexpr int kDashColumns = 6;     // the rest line: 4 columns drawn, 2 left out
constexpr int kDashDrawn = 4;
constexpr char kDigits[] = "0123456789-";
constexpr std::int64_t kNoInk = std::numeric_limits<std::int64_t>::min() / 2;
} // namespace

SeatView::SeatView(SeatRing& ring, QWidget* parent)
    : SeatView(
          ring, [] { return Ostra::now(true); }, parent)
{
}

SeatView::SeatView(SeatRing& ring, Clock clock, QWidget* parent)
    : QWidget(parent), m_ring(ring), m_clock(std::move(clock))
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
    for (std::size_t i = 0; i < m_digits.size(); ++i) {
        m_digits[i].setText(QString(QLatin1Char(kDigits[i])));
    }
    m_shownValues.fill(QStringLiteral("0"));
    measureTexts();
}

void SeatView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measureTexts();
}

void SeatView::measureTexts()
{
    // Measured once: laying out a text to measure it each frame would cost more than drawing.
    m_valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("-000000")) + 6;
    m_triggersTitle.prepare(QTransform(), font());
    for (QStaticText& digit : m_digits)
        digit.prepare(QTransform(), font());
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
    m_rightColumn = columnOf(m_clock());
    m_inkColumn = kNoInk;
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

void SeatView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width is a new time scale: the whole window is painted afresh anyway.
    m_usPerColumn = double(kHistoryUs) / double(std::max(1, plotRect(0).width()));
    m_rightColumn = columnOf(m_clock());
    m_inkColumn = m_history.empty() ? kNoInk : m_rightColumn;
    update();
}

std::size_t SeatView::digitIndex(QChar c)
{
    return c.isDigit() ? std::size_t(c.digitValue()) : std::size_t(10);
}

std::int64_t SeatView::columnOf(std::uint64_t atUs) const
{
    return std::int64_t(std::floor(double(atUs) / m_usPerColumn));
}

int SeatView::xOfColumn(const QRect& plot, std::int64_t column) const
{
    // Far off to the left is as good as just off it; keeps the sums in an int.
    const std::int64_t back = std::min<std::int64_t>(m_rightColumn - column, 4 * plot.width() + 4);
    return plot.right() - int(back);
}

void SeatView::onFrame()
{
    m_incoming.clear();
    const bool fresh = m_ring.readSince(m_cursor, m_incoming) > 0;
    // The line into the new records starts at the last point before them: from its column on the
    // lanes change.
    std::int64_t changedFrom = 0;
    if (fresh) {
        const std::int64_t first = columnOf(m_incoming.front().atUs);
        changedFrom = first;
        for (auto it = m_history.rbegin(); it != m_history.rend(); ++it) {
            const std::int64_t column = columnOf(it->atUs);
            if (column < first) {
                changedFrom = column;
                break;
            }
        }
        m_history.insert(m_history.end(), m_incoming.begin(), m_incoming.end());
        m_current = m_history.back().record;
    }
    const std::uint64_t nowUs = m_clock();
    const auto old = std::find_if(m_history.begin(), m_history.end(),
                                  [nowUs](const auto& e) { return e.atUs + kHistoryUs >= nowUs; });
    m_history.erase(m_history.begin(), old);

    const std::int64_t shift = columnOf(nowUs) - m_rightColumn;
    const int width = plotRect(0).width();
    // Lanes with no line left on them stay as they are: nothing to move.
    const bool inkShows = m_inkColumn > m_rightColumn - width;
    if (shift > 0 && (inkShows || fresh)) {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (shift < width)
                scroll(-int(shift), 0, plotRect(axis)); // the uncovered columns get painted
            else
                update(plotRect(axis));
        }
        m_rightColumn += shift;
    }
    if (!m_history.empty())
        m_inkColumn = m_rightColumn; // the seat holds its last place up to the right edge
    if (fresh)
        updateColumnsFrom(changedFrom);

    for (int axis = 0; axis < kAxisCount; ++axis) {
        QString value = QString::number(double(SDK::movementField(m_current, axis)), 'f', 0);
        if (value != m_shownValues[std::size_t(axis)]) {
            m_shownValues[std::size_t(axis)] = std::move(value);
            update(valueRect(axis));
        }
    }
    if (m_current.triggers != m_shownTriggers) {
        m_shownTriggers = m_current.triggers;
        update(lampRowRect());
    }
}

void SeatView::updateColumnsFrom(std::int64_t column)
{
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const QRect plot = plotRect(axis);
        const int x = std::max(plot.left(), xOfColumn(plot, column));
        if (x <= plot.right())
            update(QRect(x, plot.top(), plot.right() - x + 1, plot.height()));
    }
}

QRect SeatView::laneRect(int axis) const
{
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kLampRowHeight);
    const int laneHeight = area.height() / kAxisCount;
    return QRect(area.left(), area.top() + axis * laneHeight, area.width(), laneHeight - 2);
}

QRect SeatView::plotRect(int axis) const
{
    // Under the lane's title row, inside its frame.
    const QRect lane = laneRect(axis);
    const int title = fontMetrics().height();
    return QRect(lane.left() + 1, lane.top() + title + 1, lane.width() - 2,
                 lane.height() - title - 2);
}

QRect SeatView::valueRect(int axis) const
{
    // Wide enough for any value the seat takes, and no wider: it is painted nearly every frame.
    const QRect lane = laneRect(axis);
    return QRect(lane.right() + 1 - m_valueWidth, lane.top(), m_valueWidth, fontMetrics().height());
}

QRect SeatView::lampRowRect() const
{
    return QRect(kMargin, height() - kLampRowHeight, width() - 2 * kMargin, kLampRowHeight);
}

QRect SeatView::lampRect(int channel) const
{
    const QRect row = lampRowRect();
    const int left = row.left() + int(std::ceil(m_triggersTitle.size().width())) + 10;
    const int diameter = std::min(row.height() - 10, 22);
    return QRect(left + channel * (diameter + 10), row.center().y() - diameter / 2, diameter,
                 diameter);
}

void SeatView::paintEvent(QPaintEvent* event)
{
    // Mostly a few columns of each lane and a label or two come here: each dirty rectangle is
    // drawn on its own, so that a column at the right and a label at the left do not make the
    // whole window between them painted.
    QPainter painter(this);
    for (const QRect& dirty : event->region()) {
        painter.setClipRect(dirty);
        painter.fillRect(dirty, palette().base());
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (laneRect(axis).intersects(dirty))
                drawLane(painter, axis, dirty);
        }
        if (lampRowRect().intersects(dirty))
            drawLamps(painter);
    }
}

void SeatView::drawLamps(QPainter& painter)
{
    const QRect row = lampRowRect();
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

void SeatView::drawNumber(QPainter& painter, int right, int top, const QString& number)
{
    // Digit by digit from glyphs laid out once: a value changes nearly every frame, and laying
    // out its text each time would cost more than the rest of the lane.
    double x = right;
    for (const QChar c : number)
        x -= m_digits[digitIndex(c)].size().width();
    for (const QChar c : number) {
        const QStaticText& digit = m_digits[digitIndex(c)];
        painter.drawStaticText(QPointF(x, top), digit);
        x += digit.size().width();
    }
}

void SeatView::drawLane(QPainter& painter, int axis, const QRect& dirty)
{
    const QRect lane = laneRect(axis);
    const QRect plot = plotRect(axis);
    const QRect frame = plot.adjusted(-1, -1, 0, 0); // the frame just round the plot
    if (!plot.contains(dirty)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
    }
    if (dirty.top() < frame.top()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawStaticText(lane.left() + 2, lane.top(), m_names[std::size_t(axis)]);
        drawNumber(painter, valueRect(axis).right() - 4, lane.top(),
                   m_shownValues[std::size_t(axis)]);
    }

    const QRect columns = plot.intersected(dirty);
    if (columns.isEmpty())
        return;
    painter.save();
    painter.setClipRect(columns, Qt::IntersectClip);
    // The rest line's dashes keep to the columns' times, so they move with the lines.
    const int middle = plot.center().y();
    QPolygon dashes;
    for (int x = columns.left(); x <= columns.right(); ++x) {
        const std::int64_t column = m_rightColumn - (plot.right() - x);
        if ((column % kDashColumns + kDashColumns) % kDashColumns < kDashDrawn)
            dashes.append(QPoint(x, middle));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPoints(dashes);

    if (!m_history.empty()) {
        const double half = plot.height() / 2.0 - 1;
        const auto yOf = [&](float value) {
            return int(std::lround(middle - half * std::clamp(double(value) / kTravel, -1.0, 1.0)));
        };
        // From the last point left of the dirty columns: the segment into them starts there.
        const std::int64_t leftColumn = m_rightColumn - (plot.right() - columns.left());
        auto first =
            std::partition_point(m_history.begin(), m_history.end(), [&](const SeatRing::Entry& e) {
                return columnOf(e.atUs) < leftColumn;
            });
        if (first != m_history.begin())
            --first;
        // One point per pixel column at most: the newest value of that column.
        QPolygon line;
        for (auto it = first; it != m_history.end(); ++it) {
            const QPoint point(xOfColumn(plot, columnOf(it->atUs)),
                               yOf(SDK::movementField(it->record, axis)));
            if (!line.isEmpty() && line.back().x() == point.x())
                line.back() = point;
            else
                line.append(point);
        }
        line.append(QPoint(plot.right(), line.back().y())); // the seat holds its last place
        // Segment by segment: a polyline leaves out pixels at its joins that depend on where it
        // starts, and a lane painted a few columns at a time must get the pixels a whole paint
        // gets. A cosmetic pen (width 0) takes the raster engine's fast line path.
        QVector<QLine> segments;
        segments.reserve(line.size());
        for (int i = 1; i < line.size(); ++i)
            segments.append(QLine(line[i - 1], line[i]));
        painter.setPen(QPen(QColor(0x1f, 0x6f, 0xc4), 0));
        painter.drawLines(segments);
    }
    painter.restore();
}
