#pragma once
// Draws a movement track's values over the visible range, one segment per pixel column.
#include "sdk/painter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Counts changes of the sample data made outside recording (effects, undo, loads, resizes):
// painters rescan a track's largest value only when it moved on, never on every paint.
class SampleChangeCounter
{
public:
    void bump() { m_generation.fetch_add(1, std::memory_order_release); }
    std::uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> m_generation{1};
};

class MovementTrackPainter : public SDK::IPainter
{
public:
    static constexpr int FixedScale = 32767;

    MovementTrackPainter(const std::vector<int>& samples,
                         std::shared_ptr<const SampleChangeCounter> changes);
    void paint(SDK::IPainterDevice& device, SDK::SampleRange range, const QRect& target) override;

    // The larger of FixedScale and the track's largest absolute value (cached per change).
    std::int64_t scale();

private:
    const std::vector<int>& m_samples;
    std::shared_ptr<const SampleChangeCounter> m_changes;
    std::uint64_t m_scannedGeneration = 0;
    std::size_t m_scannedSize = 0;
    std::int64_t m_scale = FixedScale;
};

class MovementTrackPainterFactory : public SDK::IMovementTrackPainterFactory
{
public:
    explicit MovementTrackPainterFactory(std::shared_ptr<const SampleChangeCounter> changes);
    std::unique_ptr<SDK::IPainter> create(const std::vector<int>& samples) override;

private:
    std::shared_ptr<const SampleChangeCounter> m_changes;
};
