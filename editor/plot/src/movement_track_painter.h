#pragma once
// Draws a movement track's values over the visible range: each pixel column spans the lowest to
// the highest sample it stands for, so no zoom shows a wave that is not in the data; zoomed in
// to fewer samples than columns, the line through the samples.
#include "sample_blocks.h"

#include "sdk/painter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class ContentVersionQuery;

// A painter that keeps a summary of its samples (block spans, a scale), redone for each announced
// change: by the thread that announced it when that thread asks (SampleChangeCounter::
// bumpAndRescan()), otherwise by the next paint.
class RescanningPainter
{
public:
    // Scans now, for the current change; safe beside a paint on the GUI thread.
    virtual void rescan() = 0;

protected:
    ~RescanningPainter() = default;
};

// Counts changes of the sample data made outside recording (effects, undo, loads, resizes):
// painters rescan a track's largest value only when it moved on, never on every paint.
class SampleChangeCounter
{
public:
    void bump() { m_generation.fetch_add(1, std::memory_order_release); }
    std::uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }
    // A bump whose scans are done here and now, by the thread that changed the samples (an
    // effect's worker), rather than by the next paint on the GUI thread.
    void bumpAndRescan();

    // Painters known to the counter, for bumpAndRescan(); a painter leaves before its samples go.
    void enlist(RescanningPainter* painter) const;
    void leave(RescanningPainter* painter) const;

private:
    std::atomic<std::uint64_t> m_generation{1};
    mutable std::mutex m_paintersMutex;
    mutable std::vector<RescanningPainter*> m_painters;
};

// Which change and how many samples a painter's scan was made for.
class ScanMark
{
public:
    // Whether the scan is good for the present change and sample count (never without a
    // counter: then every paint scans).
    bool isCurrent(const SampleChangeCounter* changes, std::size_t sampleCount) const
    {
        return changes && changes->generation() == m_generation.load(std::memory_order_acquire) &&
               sampleCount == m_sampleCount.load();
    }
    // What a scan made after reading the counter's `generation` was made for (set after its
    // results are stored: whoever sees the generation sees them).
    void set(std::uint64_t generation, std::size_t sampleCount)
    {
        m_sampleCount.store(sampleCount);
        m_generation.store(generation, std::memory_order_release);
    }

private:
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::size_t> m_sampleCount{0};
};

// Answers a ContentVersionQuery for a painter of `sampleCount` samples that hears of changes
// from `changes` (none: it cannot tell) and of `recordedWrites` unannounced writes.
void answerContentVersion(ContentVersionQuery& query, const SampleChangeCounter* changes,
                          std::uint64_t recordedWrites, std::size_t sampleCount);

class MovementTrackPainter : public SDK::IPainter, public RescanningPainter
{
public:
    static constexpr int FixedScale = 32767;

    MovementTrackPainter(const std::vector<int>& samples,
                         std::shared_ptr<const SampleChangeCounter> changes);
    ~MovementTrackPainter() override;
    MovementTrackPainter(const MovementTrackPainter&) = delete;
    MovementTrackPainter& operator=(const MovementTrackPainter&) = delete;
    // Draws on a PainterDevice; answers a ReadoutQuery, a DrawingRangeQuery and a
    // ContentVersionQuery; takes a RecordedSamplesNotice.
    void paint(SDK::IPainterDevice& device, SDK::SampleRange range, const QRect& target) override;

    // The larger of FixedScale and the track's largest absolute value (cached per change).
    std::int64_t scale();
    // The values a row's height spans, -range..range: the scale with a margin.
    std::int64_t drawingRange();
    // Scans now, for the current change (scale and block spans); safe beside a paint on the GUI
    // thread.
    void rescan() override;
    // Block spans again over from..to after recording wrote there (GUI thread, while no effect
    // runs).
    void samplesRecorded(int from, int to);
    // The value at index in words; empty outside the track.
    QString readoutAt(int index) const;

private:
    const std::vector<int>& m_samples;
    std::shared_ptr<const SampleChangeCounter> m_changes;
    ScanMark m_scanned;
    std::atomic<std::int64_t> m_scale{FixedScale};
    std::atomic<std::uint64_t> m_recordedWrites{0};
    // Swapped whole by rescan(), which may run on an effect's worker while the GUI paints.
    std::shared_ptr<SampleBlocks> m_blocks;
};

class MovementTrackPainterFactory : public SDK::IMovementTrackPainterFactory
{
public:
    explicit MovementTrackPainterFactory(std::shared_ptr<const SampleChangeCounter> changes);
    std::unique_ptr<SDK::IPainter> create(const std::vector<int>& samples) override;

private:
    std::shared_ptr<const SampleChangeCounter> m_changes;
};
