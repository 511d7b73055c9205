#pragma once
// The smallest and largest value of each block of 8 of a movement track's samples, in the
// min/max pyramid the waveform lane uses too (blocks of 8, 64, 512, ... samples), so that a
// pixel column standing for thousands of samples reads a few dozen spans instead of every
// sample.
#include "pyramid/min_max_pyramid.h"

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
    // Samples per block of the pyramid's finest level, a power of two.
    static constexpr int BlockShift = 3;
    static constexpr int BlockSize = 1 << BlockShift;

    // Spans of every block of `samples`.
    void build(const std::vector<int>& samples);
    // Spans again for the blocks holding from..to (inclusive) and the blocks above them only,
    // after samples there changed.
    void refresh(const std::vector<int>& samples, int from, int to);
    // Lowest and highest of samples[first, end); end > first, within what was built.
    ValueSpan span(const std::vector<int>& samples, int first, int end) const;
    // The samples the spans were built over.
    std::size_t sampleCount() const { return m_sampleCount; }

private:
    Pyramid::MinMaxPyramid<ValueSpan> m_pyramid;
    std::size_t m_sampleCount = 0;
};

// Lowest and highest of samples[first, end), read one by one; end > first.
ValueSpan scanSpan(const int* samples, int first, int end);
