#pragma once
// The smallest and largest value of each block of a movement track's samples, in four block
// sizes, so that a pixel column standing for thousands of samples reads a few dozen spans
// instead of every sample.
#include <array>
#include <cstddef>
#include <vector>

struct ValueSpan
{
    int low;
    int high;
};

class SampleBlocks
{
public:
    // Samples per block, finest first, as powers of two; each size a multiple of the one before.
    static constexpr std::array<int, 4> BlockShifts{3, 6, 9, 12};
    static constexpr std::array<int, 4> BlockSizes{1 << BlockShifts[0], 1 << BlockShifts[1],
                                                   1 << BlockShifts[2], 1 << BlockShifts[3]};

    // Spans of every block of `samples`.
    void build(const std::vector<int>& samples);
    // Spans again for the blocks holding from..to (inclusive), after samples there changed
    // (recording writes them without announcing a change).
    void refresh(const std::vector<int>& samples, int from, int to);
    // Lowest and highest of samples[first, end); end > first, within what was built.
    ValueSpan span(const std::vector<int>& samples, int first, int end) const;
    // The samples the spans were built over.
    std::size_t sampleCount() const { return m_sampleCount; }

private:
    // The span of first..end from the blocks of `level` (-1: the samples themselves); first is
    // where a block of the level above begins.
    ValueSpan spanAt(const std::vector<int>& samples, int level, int first, int end) const;

    std::array<std::vector<ValueSpan>, BlockSizes.size()> m_levels;
    std::size_t m_sampleCount = 0;
};

// Lowest and highest of samples[first, end), read one by one; end > first.
ValueSpan scanSpan(const int* samples, int first, int end);
