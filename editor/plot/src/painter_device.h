#pragma once
// The track painters' drawing surface over a QPainter. Lines of one colour are collected and
// drawn in one call: a row at full zoom-out is a thousand short segments.
#include "sdk/painter.h"

#include <QColor>
#include <QLine>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

class QImage;
class QPainter;

class PainterDevice : public SDK::IPainterDevice
{
public:
    explicit PainterDevice(QPainter& painter) : m_painter(painter) {}
    // Over a painter on `image`: opaque columns go straight into its pixels (within the
    // painter's clip rectangle), the same pixels as the painter's fill at a fraction of its
    // cost; the painter draws everything else.
    PainterDevice(QPainter& painter, QImage& image) : m_painter(painter), m_image(&image) {}
    ~PainterDevice() override;
    PainterDevice(const PainterDevice&) = delete;
    PainterDevice& operator=(const PainterDevice&) = delete;

    void setPenColor(const QColor& colour);
    void drawLine(int x1, int y1, int x2, int y2) { m_lines.append(QLine(x1, y1, x2, y2)); }
    // The pixels of column x from top to bottom (inclusive) in the pen's colour: a fill, far
    // cheaper than an upright line, as envelopes draw one per column.
    void drawColumn(int x, int top, int bottom)
    {
        m_columns.append(QRect(x, top, 1, bottom - top + 1));
    }
    void fillRect(const QRect& rect, const QColor& colour);
    // Draws what is collected; also done on a colour change and at the end.
    void flush();
    // The columns the paint can change (a cursor's band while playing, the readout's place):
    // painters need not work out the others.
    void setExposedColumns(int left, int right)
    {
        m_exposedLeft = left;
        m_exposedRight = right;
    }
    int exposedLeft() const { return m_exposedLeft; }
    int exposedRight() const { return m_exposedRight; }

private:
    // Whether the columns can be written into m_image's pixels rather than filled.
    bool columnsDirect() const;
    void writeColumns();

    QPainter& m_painter;
    QImage* m_image = nullptr;
    QVector<QLine> m_lines;
    QVector<QRect> m_columns;
    QColor m_colour;
    int m_exposedLeft = std::numeric_limits<int>::min();
    int m_exposedRight = std::numeric_limits<int>::max();
};

// Not a drawing but a question a track painter answers, handed to it through the track's paint
// hook (the only way to reach it): what it holds at sample range.first, in words (empty outside
// the track).
class ReadoutQuery : public SDK::IPainterDevice
{
public:
    QString text;
};

// Asks a movement painter, through the same hook, which values its rows span (-range..range);
// stays 0 on other tracks.
class DrawingRangeQuery : public SDK::IPainterDevice
{
public:
    std::int64_t range = 0;
};

// Tells a movement painter, through the same hook, that recording wrote samples range.first to
// range.second without announcing a change.
class RecordedSamplesNotice : public SDK::IPainterDevice
{
};

// Asks a track painter, through the same hook, which state of its samples it draws: the same
// answer twice means the same drawing of the same view. `known` stays false for a painter that
// cannot tell; its row is drawn afresh every time.
class ContentVersionQuery : public SDK::IPainterDevice
{
public:
    bool known = false;
    std::uint64_t generation = 0; // announced changes
    std::uint64_t writes = 0;     // unannounced writes heard of (RecordedSamplesNotice)
    std::size_t sampleCount = 0;
};

// How a track painter walks its samples across the view: the device, the visible range, the
// end of the samples to read (exclusive), the target's right edge and height, samples per
// pixel column, and the columns to work out (the exposed ones and a few beside them, so that a
// mark cut at their edge is drawn as a whole where it shows).
struct SampleWalk
{
    PainterDevice* painter;
    int first;
    int last;
    int end;
    int right;
    int height;
    int step;
    int fromColumn;
    int toColumn;
};

// Nothing when the device is not ours, the track is empty or the range lies outside it.
std::optional<SampleWalk> beginSampleWalk(SDK::IPainterDevice& device, SDK::SampleRange range,
                                          const QRect& target, std::size_t sampleCount);
