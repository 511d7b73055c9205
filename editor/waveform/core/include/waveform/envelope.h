#pragma once
// A soundtrack as a min/max envelope: the lowest and highest sample of every 10 ms bucket
// (16-bit), in the pyramid the track rows use too (levels of 8, 64, 512, ... buckets above it),
// so the lowest and highest sample of any span costs a few dozen reads whatever its length.
#include "pyramid/min_max_pyramid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Waveform {

constexpr int BucketMs = 10;
// A day of sound: what a cache file or a decode may hold at most.
constexpr std::size_t MaxBuckets = 24u * 3600u * 1000u / BucketMs;

struct Peak
{
    std::int16_t low = 0;
    std::int16_t high = 0;
};

inline bool operator==(Peak a, Peak b)
{
    return a.low == b.low && a.high == b.high;
}

// A sample in -1..1 as a 16-bit value (clamped).
std::int16_t toLevel(float sample);

class Envelope
{
public:
    Envelope() = default;
    explicit Envelope(std::vector<Peak> buckets);

    std::size_t bucketCount() const { return m_pyramid.cellCount(); }
    const std::vector<Peak>& buckets() const { return m_pyramid.cells(); }
    std::int64_t durationMs() const { return static_cast<std::int64_t>(bucketCount()) * BucketMs; }
    // The lowest and highest sample of buckets from..end (exclusive, clipped to the envelope);
    // false when that leaves none.
    bool peak(std::int64_t from, std::int64_t end, Peak& out) const
    {
        return m_pyramid.span(from, end, out);
    }

private:
    Pyramid::MinMaxPyramid<Peak> m_pyramid;
};

// Gathers decoded samples into buckets as they come, at one sample rate.
class EnvelopeAccumulator
{
public:
    explicit EnvelopeAccumulator(int sampleRate);

    // Moves on to `frame` (samples per channel since the start) when it lies ahead: a gap in the
    // sound stays silent.
    void skipTo(std::int64_t frame);
    // `frames` samples of each of `channelCount` channels; channel c's i-th sample is at
    // channels[c][i * stride]. False once the envelope would pass MaxBuckets.
    bool add(const float* const* channels, int channelCount, int frames, int stride);
    std::int64_t framePosition() const { return m_frame; }
    Envelope finish();

private:
    std::int64_t bucketStart(std::int64_t bucket) const;

    std::int64_t m_sampleRate;
    std::int64_t m_frame = 0;
    std::vector<Peak> m_buckets;
};

} // namespace Waveform
