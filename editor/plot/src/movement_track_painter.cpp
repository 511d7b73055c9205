#include "movement_track_painter.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

MovementTrackPainter::MovementTrackPainter(const std::vector<int>& samples,
                                           std::shared_ptr<const SampleChangeCounter> changes)
    : m_samples(samples), m_changes(std::move(changes))
{
}

std::int64_t MovementTrackPainter::scale()
{
    const std::uint64_t generation = m_changes ? m_changes->generation() : 0;
    if (generation == m_scannedGeneration && m_samples.size() == m_scannedSize && m_changes)
        return m_scale;
    std::int64_t largest = FixedScale;
    for (int value : m_samples)
        largest = std::max(largest, static_cast<std::int64_t>(std::llabs(value)));
    m_scale = largest;
    m_scannedGeneration = generation;
    m_scannedSize = m_samples.size();
    return m_scale;
}

void MovementTrackPainter::paint(SDK::IPainterDevice& device, SDK::SampleRange range,
                                 const QRect& target)
{
    const std::optional<SampleWalk> walk = beginSampleWalk(device, range, target, m_samples.size());
    if (!walk)
        return;
    const int height = walk->height;
    const auto drawingRange = static_cast<std::int64_t>(static_cast<double>(scale()) * 1.2);
    const auto y = [&](int value) {
        if (drawingRange == 0)
            return height / 2;
        return static_cast<int>(static_cast<float>(height / 2) -
                                static_cast<float>(height) * static_cast<float>(value) * 0.5f /
                                    static_cast<float>(drawingRange));
    };
    const auto x = [&](int index) {
        return PlotGeometry::sampleX(walk->right, index, walk->first, walk->last);
    };

    walk->painter->setPenColor(PlotColours::movement());
    int previousX = x(walk->first);
    int previousY = y(m_samples[static_cast<std::size_t>(walk->first)]);
    for (int i = walk->first + 1; i < walk->end; i += walk->step) {
        const int currentX = x(i);
        if (currentX == previousX)
            continue;
        const int currentY = y(m_samples[static_cast<std::size_t>(i)]);
        walk->painter->drawLine(previousX, previousY, currentX, currentY);
        previousX = currentX;
        previousY = currentY;
    }
}

MovementTrackPainterFactory::MovementTrackPainterFactory(
    std::shared_ptr<const SampleChangeCounter> changes)
    : m_changes(std::move(changes))
{
}

std::unique_ptr<SDK::IPainter> MovementTrackPainterFactory::create(const std::vector<int>& samples)
{
    return std::make_unique<MovementTrackPainter>(samples, m_changes);
}
