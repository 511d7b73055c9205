#include "waveform/envelope.h"

#include <algorithm>
#include <cmath>

namespace Waveform {

std::int16_t toLevel(float sample)
{
    if (!(sample > -1.0f)) // NaN too
        return sample < 0.0f ? -32767 : 0;
    if (sample >= 1.0f)
        return 32767;
    return static_cast<std::int16_t>(std::lround(sample * 32767.0f));
}

Envelope::Envelope(std::vector<Peak> buckets)
{
    if (buckets.empty())
        return;
    m_levels.push_back(std::move(buckets));
    while (m_levels.back().size() > LevelFactor) {
        const std::vector<Peak>& below = m_levels.back();
        std::vector<Peak> level((below.size() + LevelFactor - 1) / LevelFactor);
        for (std::size_t i = 0; i < level.size(); ++i) {
            const auto from = below.begin() + static_cast<std::ptrdiff_t>(i * LevelFactor);
            const auto end = below.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(below.size(), (i + 1) * LevelFactor));
            Peak p = *from;
            for (auto it = from + 1; it != end; ++it) {
                p.low = std::min(p.low, it->low);
                p.high = std::max(p.high, it->high);
            }
            level[i] = p;
        }
        m_levels.push_back(std::move(level));
    }
}

const std::vector<Peak>& Envelope::buckets() const
{
    static const std::vector<Peak> none;
    return m_levels.empty() ? none : m_levels.front();
}

bool Envelope::peak(std::int64_t from, std::int64_t end, Peak& out) const
{
    const auto count = static_cast<std::int64_t>(bucketCount());
    std::int64_t lo = std::max<std::int64_t>(from, 0);
    std::int64_t hi = std::min(end, count);
    if (lo >= hi)
        return false;
    Peak result{32767, -32768};
    const auto take = [&](std::size_t level, std::int64_t index) {
        const Peak p = m_levels[level][static_cast<std::size_t>(index)];
        result.low = std::min(result.low, p.low);
        result.high = std::max(result.high, p.high);
    };
    constexpr auto factor = static_cast<std::int64_t>(LevelFactor);
    std::size_t level = 0;
    // Single buckets up to the next whole block at each end, then one level up.
    while (level + 1 < m_levels.size() && hi - lo >= 2 * factor) {
        for (; lo % factor != 0; ++lo)
            take(level, lo);
        for (; hi % factor != 0; --hi)
            take(level, hi - 1);
        lo /= factor;
        hi /= factor;
        ++level;
    }
    for (; lo < hi; ++lo)
        take(level, lo);
    out = result;
    return true;
}

EnvelopeAccumulator::EnvelopeAccumulator(int sampleRate) : m_sampleRate(std::max(sampleRate, 1)) {}

std::int64_t EnvelopeAccumulator::bucketStart(std::int64_t bucket) const
{
    return (bucket * m_sampleRate * BucketMs + 999) / 1000;
}

void EnvelopeAccumulator::skipTo(std::int64_t frame)
{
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
        const std::int64_t room = bucketStart(bucket + 1) - m_frame;
        const int count = static_cast<int>(std::min<std::int64_t>(room, frames - done));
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
        if (m_buckets.size() <= static_cast<std::size_t>(bucket)) {
            m_buckets.resize(static_cast<std::size_t>(bucket) + 1); // a gap stays silent
            m_buckets.back() = here;
        } else {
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
