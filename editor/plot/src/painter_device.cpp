#include "painter_device.h"
#include "plot_geometry.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>

PainterDevice::~PainterDevice()
{
    flush();
}

namespace {

// What a filled rectangle's scan line costs beside the rectangle itself, for the raster engine.
constexpr int ScanLinesPerRect = 10;

// Neighbouring columns' shared part as one rectangle and what stands out of it above and below
// each column as slivers, the same pixels as the columns: the raster engine fills a rectangle
// one scan line at a time, so a band of tall one-pixel columns costs a scan line per pixel of
// its height and column, while their shared part costs one per pixel of its height. A run grows
// while that saves more than its slivers cost.
QVector<QRect> columnsAsBands(const QVector<QRect>& columns)
{
    QVector<QRect> rects;
    rects.reserve(columns.size() * 2);
    // Saved scan lines less added rectangles (in scan lines) of a run of `count` columns whose
    // shared part is `shared` high.
    const auto saving = [](int count, int shared) {
        return (count - 1) * shared - (count + 1) * ScanLinesPerRect;
    };
    const int n = columns.size();
    for (int i = 0; i < n;) {
        int top = columns[i].top();
        int bottom = columns[i].bottom();
        int j = i + 1;
        for (; j < n && columns[j].left() == columns[j - 1].left() + 1; ++j) {
            const int newTop = std::max(top, columns[j].top());
            const int newBottom = std::min(bottom, columns[j].bottom());
            if (saving(j + 1 - i, newBottom - newTop + 1) <= saving(j - i, bottom - top + 1) &&
                j - i > 1)
                break;
            top = newTop;
            bottom = newBottom;
        }
        if (j - i < 2 || saving(j - i, bottom - top + 1) <= 0) {
            rects.append(columns[i]); // alone: the column as it is
            ++i;
            continue;
        }
        rects.append(QRect(QPoint(columns[i].left(), top), QPoint(columns[j - 1].left(), bottom)));
        for (int k = i; k < j; ++k) {
            const QRect& column = columns[k];
            if (column.top() < top)
                rects.append(
                    QRect(QPoint(column.left(), column.top()), QPoint(column.left(), top - 1)));
            if (column.bottom() > bottom)
                rects.append(QRect(QPoint(column.left(), bottom + 1),
                                   QPoint(column.left(), column.bottom())));
        }
        i = j;
    }
    return rects;
}

} // namespace

bool PainterDevice::columnsDirect() const
{
    if (!m_image || m_colour.alpha() != 255 ||
        (m_painter.hasClipping() && m_painter.clipRegion().rectCount() != 1) ||
        m_painter.opacity() != 1.0 ||
        m_painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !m_painter.deviceTransform().isIdentity())
        return false;
    const QImage::Format format = m_image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

void PainterDevice::writeColumns()
{
    // (The raster engine draws as it is told: what the painter drew is in the pixels already.)
    const QRgb pixel = m_colour.rgba();
    QRect clip = m_image->rect();
    if (m_painter.hasClipping())
        clip &= m_painter.clipRegion().boundingRect();
    const qsizetype stride = m_image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* pixels = reinterpret_cast<QRgb*>(m_image->bits());
    for (const QRect& column : qAsConst(m_columns)) {
        const int x = column.left();
        if (x < clip.left() || x > clip.right())
            continue;
        const int top = std::max(column.top(), clip.top());
        const int bottom = std::min(column.bottom(), clip.bottom());
        QRgb* at = pixels + top * stride + x;
        for (int y = top; y <= bottom; ++y, at += stride)
            *at = pixel;
    }
}

void PainterDevice::flush()
{
    if (!m_columns.isEmpty() && columnsDirect()) {
        writeColumns();
        m_columns.clear();
    }
    if (!m_columns.isEmpty()) {
        // One call for all of them: a fill each costs more in the painter than in the pixels.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(m_colour);
        // Short columns have little to share: looking for it would cost more than it saves.
        long long height = 0;
        for (const QRect& column : m_columns)
            height += column.height();
        if (height >= 2LL * ScanLinesPerRect * m_columns.size())
            m_painter.drawRects(columnsAsBands(m_columns));
        else
            m_painter.drawRects(m_columns);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setPen(m_colour);
        m_columns.clear();
    }
    if (m_lines.isEmpty())
        return;
    m_painter.drawLines(m_lines);
    m_lines.clear();
}

void PainterDevice::setPenColor(const QColor& colour)
{
    flush();
    m_colour = colour;
    m_painter.setPen(colour);
}

void PainterDevice::fillRect(const QRect& rect, const QColor& colour)
{
    flush();
    m_painter.fillRect(rect, colour);
}

std::optional<SampleWalk> beginSampleWalk(SDK::IPainterDevice& device, SDK::SampleRange range,
                                          const QRect& target, std::size_t sampleCount)
{
    auto* painter = dynamic_cast<PainterDevice*>(&device);
    const int first = range.first;
    const int last = range.second;
    if (!painter || sampleCount == 0 || first < 0 || last < 0 ||
        static_cast<std::size_t>(first) >= sampleCount)
        return std::nullopt;
    const int end =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(last) + 1, sampleCount));
    constexpr int Beside = 4;
    const int right = target.right();
    const auto widened = [right](int column, int by) {
        return static_cast<int>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(column) + by, 0, right));
    };
    return SampleWalk{painter,
                      first,
                      last,
                      end,
                      target.right(),
                      target.height(),
                      PlotGeometry::sampleStep(first, last, target.width()),
                      widened(painter->exposedLeft(), -Beside),
                      widened(painter->exposedRight(), Beside)};
}
