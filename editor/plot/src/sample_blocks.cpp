#include "sample_blocks.h"

#include <algorithm>

namespace {

void widen(ValueSpan& span, ValueSpan part)
{
    span.low = std::min(span.low, part.low);
    span.high = std::max(span.high, part.high);
}

} // namespace

ValueSpan scanSpan(const int* samples, int first, int end)
{
    int low = samples[first];
    int high = low;
    for (int i = first + 1; i < end; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    return {low, high};
}

void SampleBlocks::build(const std::vector<int>& samples)
{
    m_sampleCount = samples.size();
    for (std::size_t level = 0; level < BlockSizes.size(); ++level) {
        const std::size_t size = static_cast<std::size_t>(BlockSizes[level]);
        m_levels[level].assign((samples.size() + size - 1) / size, ValueSpan{0, 0});
    }
    if (!samples.empty())
        refresh(samples, 0, static_cast<int>(samples.size()) - 1);
}

void SampleBlocks::refresh(const std::vector<int>& samples, int from, int to)
{
    const int count = static_cast<int>(std::min(samples.size(), m_sampleCount));
    from = std::max(from, 0);
    to = std::min(to, count - 1);
    if (to < from)
        return;
    for (std::size_t level = 0; level < BlockSizes.size(); ++level) {
        const int size = BlockSizes[level];
        for (int block = from / size; block <= to / size; ++block) {
            const int first = block * size;
            const int end = std::min(first + size, count);
            m_levels[level][static_cast<std::size_t>(block)] =
                spanAt(samples, static_cast<int>(level) - 1, first, end);
        }
    }
}

ValueSpan SampleBlocks::span(const std::vector<int>& samples, int first, int end) const
{
    return spanAt(samples, static_cast<int>(BlockSizes.size()) - 1, first, end);
}

ValueSpan SampleBlocks::spanAt(const std::vector<int>& samples, int level, int first, int end) const
{
    if (level < 0)
        return scanSpan(samples.data(), first, end);
    const int size = BlockSizes[static_cast<std::size_t>(level)];
    const int firstWhole = (first + size - 1) / size;
    const int endWhole = end / size;
    if (endWhole <= firstWhole)
        return spanAt(samples, level - 1, first, end);
    const std::vector<ValueSpan>& blocks = m_levels[static_cast<std::size_t>(level)];
    ValueSpan result = blocks[static_cast<std::size_t>(firstWhole)];
    for (int block = firstWhole + 1; block < endWhole; ++block)
        widen(result, blocks[static_cast<std::size_t>(block)]);
    if (first < firstWhole * size)
        widen(result, spanAt(samples, level - 1, first, firstWhole * size));
    if (endWhole * size < end)
        widen(result, spanAt(samples, level - 1, endWhole * size, end));
    return result;
}
