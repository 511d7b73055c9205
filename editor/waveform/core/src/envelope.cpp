/*
 * Turns float samples into 16-bit low/high buckets of 10 ms each. EnvelopeAccumulator keeps its
 * position in frames and splits each add into runs that end at a bucket boundary. It merges the
 * lowest and highest sample of all channels in a run into that run's bucket, and finish moves the
 * buckets into an Envelope.
 */
#include "waveform/envelope.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Waveform {

std::int16_t toLevel(float sample)
{
    // !(x > -1) is true for NaN as well. NaN is not below 0 and becomes 0, while -1 and lower
    // become -32767, the mirror of 32767.
    if (!(sample > -1.0f)) // NaN too
        return sample < 0.0f ? -32767 : 0;
    if (sample >= 1.0f)
        return 32767;
    // For example, 0.5 gives 16383.5, which lround rounds away from zero to 16384.
    return static_cast<std::int16_t>(std::lround(sample * 32767.0f));
}

Envelope::Envelope(std::vector<Peak> buckets) : m_pyramid(std::move(buckets)) {}

// A rate below 1 is raised to 1, so the bucket arithmetic never divides by zero.
EnvelopeAccumulator::EnvelopeAccumulator(int sampleRate) : m_sampleRate(std::max(sampleRate, 1)) {}

std::int64_t EnvelopeAccumulator::bucketStart(std::int64_t bucket) const
{
    return (bucket * m_sampleRate * BucketMs + 999) / 1000;
}

void EnvelopeAccumulator::skipTo(std::int64_t frame)
{
    // Never moves back, so a timestamp behind the current position is ignored.
    m_frame = std::max(m_frame, frame);
}

bool EnvelopeAccumulator::add(const float* const* channels, int channelCount, int frames,
                              int stride)
{
    int done = 0;
    while (done < frames) {
        const std::int64_t bucket = m_frame * 1000 / (m_sampleRate * BucketMs);
        if (static_cast<std::size_t>(bucket) >= MaxBuckets)
            return false;
        // The frames left in this bucket. It is always at least 1, because m_frame lies before the
        // next bucket's start.
        const std::int64_t room = bucketStart(bucket + 1) - m_frame;
        const int count = static_cast<int>(std::min<std::int64_t>(room, frames - done));
        // The bounds start inverted, so the first sample seen sets both.
        float low = 1.0f;
        float high = -1.0f;
        for (int c = 0; c < channelCount; ++c) {
            const float* sample = channels[c] + static_cast<std::ptrdiff_t>(done) * stride;
            for (int i = 0; i < count; ++i) {
                const float v = sample[static_cast<std::ptrdiff_t>(i) * stride];
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        const Peak here{toLevel(low), toLevel(high)};
        // First touch of this bucket: resize fills any skipped buckets with zero peaks, that is
        // silence.
        if (m_buckets.size() <= static_cast<std::size_t>(bucket)) {
            m_buckets.resize(static_cast<std::size_t>(bucket) + 1); // a gap stays silent
            m_buckets.back() = here;
        } else {
            // The bucket already holds samples from an earlier add that ended mid-bucket, so the
            // two are merged.
            Peak& p = m_buckets[static_cast<std::size_t>(bucket)];
            p.low = std::min(p.low, here.low);
            p.high = std::max(p.high, here.high);
        }
        m_frame += count;
        done += count;
    }
    return true;
}

Envelope EnvelopeAccumulator::finish()
{
    return Envelope(std::move(m_buckets));
}

} // namespace Waveform
