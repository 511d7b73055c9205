#pragma once
// Draws the trigger track: channel k (bit 7 - k of each sample) as a line at (k + 1) / 9 of the
// row's height over every pixel column in which it is set, however briefly; a mark narrower
// than a few columns gets a short upright tick so that a single firing stays visible.
#include "movement_track_painter.h"

#include "sdk/painter.h"

#include <atomic>
#include <cstdint>

#include <memory>
#include <vector>

class TriggerTrackPainter : public SDK::IPainter, public RescanningPainter
{
public:
    static constexpr int ChannelCount = 8;

    // `changes` tells it when its samples changed (none: it cannot tell, and its row is drawn
    // afresh every time).
    explicit TriggerTrackPainter(const std::vector<unsigned char>& samples,
                                 std::shared_ptr<const SampleChangeCounter> changes = nullptr);
    ~TriggerTrackPainter() override;
    TriggerTrackPainter(const TriggerTrackPainter&) = delete;
    TriggerTrackPainter& operator=(const TriggerTrackPainter&) = delete;
    // Draws on a PainterDevice; answers a ReadoutQuery and a ContentVersionQuery; takes a
    // RecordedSamplesNotice.
    void paint(SDK::IPainterDevice& device, SDK::SampleRange range, const QRect& target) override;
    // The channels set at index in words; empty outside the track.
    QString readoutAt(int index) const;
    // The channels fired in each block of samples, again for the current change.
    void rescan() override;

private:
    const std::vector<unsigned char>& m_samples;
    std::shared_ptr<const SampleChangeCounter> m_changes;
    std::atomic<std::uint64_t> m_recordedWrites{0};
    ScanMark m_scanned;
    // Swapped whole by rescan(), which may run on an effect's worker while the GUI paints.
    std::shared_ptr<TriggerBlocks> m_blocks;
};

class TriggerTrackPainterFactory : public SDK::ITriggerTrackPainterFactory
{
public:
    explicit TriggerTrackPainterFactory(
        std::shared_ptr<const SampleChangeCounter> changes = nullptr)
        : m_changes(std::move(changes))
    {
    }
    std::unique_ptr<SDK::IPainter> create(const std::vector<unsigned char>& samples) override
    {
        return std::make_unique<TriggerTrackPainter>(samples, m_changes);
    }

private:
    std::shared_ptr<const SampleChangeCounter> m_changes;
};
