/*
 * Keeps a low/high summary of a movement track's samples per block of BlockSize samples. build
 * computes every block's span and hands them to the pyramid. refresh recomputes only the blocks a
 * changed range touches. span joins single samples at the unaligned ends with one pyramid query
 * for the whole blocks between them.
 */
#include "sample_blocks.h"

#include <algorithm>

// first must be a valid index, since it seeds both bounds; when end is at most first+1, the result
// is just samples[first].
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

namespace {

// The last block may be short because end is clamped to count. For example, 20 samples give block
// 2 only the samples 16..19.
ValueSpan blockSpan(const std::vector<int>& samples, std::size_t count, std::size_t block)
{
    const std::size_t first = block << SampleBlocks::BlockShift;
    const std::size_t end = std::min(first + SampleBlocks::BlockSize, count);
    return scanSpan(samples.data(), static_cast<int>(first), static_cast<int>(end));
}

} // namespace

void SampleBlocks::build(const std::vector<int>& samples)
{
    m_sampleCount = samples.size();
    // Rounding up gives a trailing partial block its own cell, so 20 samples make 3 blocks.
    std::vector<ValueSpan> blocks((samples.size() + BlockSize - 1) / BlockSize);
    for (std::size_t block = 0; block < blocks.size(); ++block)
        blocks[block] = blockSpan(samples, m_sampleCount, block);
    m_pyramid = Pyramid::MinMaxPyramid<ValueSpan>(std::move(blocks));
}

void SampleBlocks::refresh(const std::vector<int>& samples, int from, int to)
{
    // Only samples that existed at build are counted. The range is clipped to them, and an empty
    // range returns without touching the pyramid.
    const int count = static_cast<int>(std::min(samples.size(), m_sampleCount));
    from = std::max(from, 0);
    to = std::min(to, count - 1);
    if (to < from)
        return;
    const std::size_t known = static_cast<std::size_t>(count);
    // Rewrites blocks from>>3 up to (to>>3)+1, exclusive. For example, from 10 and to 17 rewrite
    // blocks 1 and 2.
    m_pyramid.rewrite(static_cast<std::size_t>(from >> BlockShift),
                      static_cast<std::size_t>(to >> BlockShift) + 1,
                      [&](std::size_t block) { return blockSpan(samples, known, block); });
}

ValueSpan SampleBlocks::span(const std::vector<int>& samples, int first, int end) const
{
    // Single samples up to whole blocks at both ends, the pyramid between.
    ValueSpan result{samples[static_cast<std::size_t>(first)],
                     samples[static_cast<std::size_t>(first)]};
    int low = first;
    int high = end;
    const auto addSample = [&](int index) {
        const int value = samples[static_cast<std::size_t>(index)];
        result.low = std::min(result.low, value);
        result.high = std::max(result.high, value);
    };
    constexpr int Mask = BlockSize - 1;
    // Example: first 5 and end 29 add samples 5..7 and then 28 down to 24 one at a time. That
    // leaves low 8 and high 24, so the pyramid covers blocks 1 and 2.
    while (low < high && (low & Mask) != 0)
        addSample(low++);
    while (high > low && (high & Mask) != 0)
        addSample(--high);
    ValueSpan blocks;
    // The pyramid's result widens the ends' span only when its span call returns true.
    if (low < high && m_pyramid.span(low >> BlockShift, high >> BlockShift, blocks))
        Pyramid::widen(result, blocks);
    return result;
}
