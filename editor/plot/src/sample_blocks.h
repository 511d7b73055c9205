#pragma once
// A summary of each block of 8 of a track's samples (the lowest and highest value of a movement
// track, the channels fired on the trigger track), in the min/max pyramid the waveform lane uses
// too (blocks of 8, 64, 512, ... samples), so that a pixel column standing for thousands of
// samples reads a few dozen cells instead of every sample.
#include "pyramid/min_max_pyramid.h"

#include <algorithm>
#include <cstddef>
#include <vector>

struct ValueSpan
{
    int low;
    int high;
    static ValueSpan of(int sample) { return {sample, sample}; }
};

// The trigger channels set in any of a span's samples.
struct FiredChannels
{
    unsigned char fired;
    static FiredChannels of(unsigned char sample) { return {sample}; }
};
// How the pyramid joins two spans of trigger samples.
inline void widen(FiredChannels& into, const FiredChannels& part)
{
    into.fired = static_cast<unsigned char>(into.fired | part.fired);
}

template <typename Sample, typename Cell> class SampleSummary
{
public:
    // Samples per block of the pyramid's finest level, a power of two.
    static constexpr int BlockShift = 3;
    static constexpr int BlockSize = 1 << BlockShift;

    // Cells of every block of `samples`.
    void build(const std::vector<Sample>& samples)
    {
        m_sampleCount = samples.size();
        std::vector<Cell> blocks((samples.size() + BlockSize - 1) / BlockSize);
        for (std::size_t block = 0; block < blocks.size(); ++block)
            blocks[block] = blockCell(samples, m_sampleCount, block);
        m_pyramid = Pyramid::MinMaxPyramid<Cell>(std::move(blocks));
    }
    // Cells again for the blocks holding from..to (inclusive) and the blocks above them only,
    // after samples there changed.
    void refresh(const std::vector<Sample>& samples, int from, int to)
    {
        const int count = static_cast<int>(std::min(samples.size(), m_sampleCount));
        from = std::max(from, 0);
        to = std::min(to, count - 1);
        if (to < from)
            return;
        const std::size_t known = static_cast<std::size_t>(count);
        m_pyramid.rewrite(static_cast<std::size_t>(from >> BlockShift),
                          static_cast<std::size_t>(to >> BlockShift) + 1,
                          [&](std::size_t block) { return blockCell(samples, known, block); });
    }
    // The summary of samples[first, end); end > first, within what was built.
    Cell span(const std::vector<Sample>& samples, int first, int end) const
    {
        using Pyramid::widen;
        // Single samples up to whole blocks at both ends, the pyramid between.
        Cell result = Cell::of(samples[static_cast<std::size_t>(first)]);
        int low = first;
        int high = end;
        constexpr int Mask = BlockSize - 1;
        while (low < high && (low & Mask) != 0)
            widen(result, Cell::of(samples[static_cast<std::size_t>(low++)]));
        while (high > low && (high & Mask) != 0)
            widen(result, Cell::of(samples[static_cast<std::size_t>(--high)]));
        Cell blocks{};
        if (low < high && m_pyramid.span(low >> BlockShift, high >> BlockShift, blocks))
            widen(result, blocks);
        return result;
    }
    // The samples the cells were built over.
    std::size_t sampleCount() const { return m_sampleCount; }

private:
    static Cell blockCell(const std::vector<Sample>& samples, std::size_t count, std::size_t block)
    {
        using Pyramid::widen;
        const std::size_t first = block << BlockShift;
        const std::size_t end = std::min(first + BlockSize, count);
        Cell cell = Cell::of(samples[first]);
        for (std::size_t i = first + 1; i < end; ++i)
            widen(cell, Cell::of(samples[i]));
        return cell;
    }

    Pyramid::MinMaxPyramid<Cell> m_pyramid;
    std::size_t m_sampleCount = 0;
};

// A movement track's lowest and highest values.
using SampleBlocks = SampleSummary<int, ValueSpan>;
// The trigger track's fired channels.
using TriggerBlocks = SampleSummary<unsigned char, FiredChannels>;
