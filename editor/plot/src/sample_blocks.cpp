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
    // From both ends inwards: single samples up to the first whole block of the finest size,
    // then blocks of each size up to the first whole block of the next, the largest between.
    // Both ends stay whole numbers of the present size, so no block passes the other end.
    // (Sizes are powers of two: masks and shifts, no divisions, in this per-column loop.)
    ValueSpan result{samples[static_cast<std::size_t>(first)],
                     samples[static_cast<std::size_t>(first)]};
    int low = first;
    int high = end;
    const auto addSample = [&](int index) {
        const int value = samples[static_cast<std::size_t>(index)];
        result.low = std::min(result.low, value);
        result.high = std::max(result.high, value);
    };
    const int finestMask = BlockSizes[0] - 1;
    while (low < high && (low & finestMask) != 0)
        addSample(low++);
    while (high > low && (high & finestMask) != 0)
        addSample(--high);
    for (std::size_t level = 0; level < BlockSizes.size() && low < high; ++level) {
        const int size = BlockSizes[level];
        const int shift = BlockShifts[level];
        const ValueSpan* blocks = m_levels[level].data();
        const bool top = level + 1 == BlockSizes.size();
        const int nextMask = top ? 0 : BlockSizes[level + 1] - 1;
        while (low < high && (top || (low & nextMask) != 0)) {
            widen(result, blocks[low >> shift]);
            low += size;
        }
        while (high > low && (high & nextMask) != 0) {
            high -= size;
            widen(result, blocks[high >> shift]);
        }
    }
    return result;
}

ValueSpan SampleBlocks::spanAt(const std::vector<int>& samples, int level, int first, int end) const
{
    // first is a whole number of this level's blocks (a block of the level above).
    if (level < 0)
        return scanSpan(samples.data(), first, end);
    const int size = BlockSizes[static_cast<std::size_t>(level)];
    const std::vector<ValueSpan>& blocks = m_levels[static_cast<std::size_t>(level)];
    ValueSpan result = blocks[static_cast<std::size_t>(first / size)];
    for (int block = first / size + 1; block * size < end; ++block)
        widen(result, blocks[static_cast<std::size_t>(block)]);
    return result;
}
