#include "movement_track_painter.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

void SampleChangeCounter::bumpAndRescan()
{
    bump();
    std::lock_guard<std::mutex> lock(m_paintersMutex);
    for (MovementTrackPainter* painter : m_painters)
        painter->rescan();
}

void SampleChangeCounter::enlist(MovementTrackPainter* painter) const
{
    std::lock_guard<std::mutex> lock(m_paintersMutex);
    m_painters.push_back(painter);
}

void SampleChangeCounter::leave(MovementTrackPainter* painter) const
{
    std::lock_guard<std::mutex> lock(m_paintersMutex);
    m_painters.erase(std::remove(m_painters.begin(), m_painters.end(), painter), m_painters.end());
}

MovementTrackPainter::MovementTrackPainter(const std::vector<int>& samples,
                                           std::shared_ptr<const SampleChangeCounter> changes)
    : m_samples(samples), m_changes(std::move(changes))
{
    if (m_changes)
        m_changes->enlist(this);
}

MovementTrackPainter::~MovementTrackPainter()
{
    if (m_changes)
        m_changes->leave(this);
}

std::int64_t MovementTrackPainter::scale()
{
    const std::uint64_t generation = m_changes ? m_changes->generation() : 0;
    if (m_changes && generation == m_scannedGeneration.load(std::memory_order_acquire) &&
        m_samples.size() == m_scannedSize.load())
        return m_scale.load();
    rescan();
    return m_scale.load();
}

void MovementTrackPainter::rescan()
{
    const std::uint64_t generation = m_changes ? m_changes->generation() : 0;
    std::int64_t largest = FixedScale;
    for (int value : m_samples)
        largest = std::max(largest, static_cast<std::int64_t>(std::llabs(value)));
    // The scale before its generation: whoever sees the generation sees this scale or a later one.
    m_scale.store(largest);
    m_scannedSize.store(m_samples.size());
    m_scannedGeneration.store(generation, std::memory_order_release);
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
