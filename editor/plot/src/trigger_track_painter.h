#pragma once
// Draws the trigger track: channel k (bit 7 - k of each sample) as a line at (k + 1) / 9 of the
// row's height wherever it is set.
#include "sdk/painter.h"

#include <memory>
#include <vector>

class TriggerTrackPainter : public SDK::IPainter
{
public:
    static constexpr int ChannelCount = 8;

    explicit TriggerTrackPainter(const std::vector<unsigned char>& samples) : m_samples(samples) {}
    void paint(SDK::IPainterDevice& device, SDK::SampleRange range, const QRect& target) override;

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
