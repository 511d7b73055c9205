#pragma once
// Draws the trigger track: channel k (bit 7 - k of each sample) as a line at (k + 1) / 9 of the
// row's height over every pixel column in which it is set, however briefly; a mark narrower
// than a few columns gets a short upright tick so that a single firing stays visible.
#include "sdk/painter.h"

#include <memory>
#include <vector>

class TriggerTrackPainter : public SDK::IPainter
{
public:
    static constexpr int ChannelCount = 8;

    explicit TriggerTrackPainter(const std::vector<unsigned char>& samples) : m_samples(samples) {}
    // Draws on a PainterDevice; answers a ReadoutQuery.
    void paint(SDK::IPainterDevice& device, SDK::SampleRange range, const QRect& target) override;
    // The channels set at index in words; empty outside the track.
    QString readoutAt(int index) const;

private:
    const std::vector<unsigned char>& m_samples;
};

class TriggerTrackPainterFactory : public SDK::ITriggerTrackPainterFactory
{
public:
    std::unique_ptr<SDK::IPainter> create(const std::vector<unsigned char>& samples) override
    {
        return std::make_unique<TriggerTrackPainter>(samples);
    }
};
