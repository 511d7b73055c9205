#include "painter_device.h"
#include "plot_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

PainterDevice::~PainterDevice()
{
    flush();
}

void PainterDevice::flush()
{
    if (!m_columns.isEmpty()) {
        // One call for all of them: a fill each costs more in the painter than in the pixels.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(m_colour);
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
