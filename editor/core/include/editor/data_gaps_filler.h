#pragma once
// Holds the last recorded sample over the samples a late tick skipped.
#include "sdk/transformation.h"

#include <cstdint>

class DataGapsFiller : public SDK::ITransformation
{
public:
    // Samples strictly between from and to get the value at from.
    void setRange(std::int64_t from, std::int64_t to)
    {
        m_from = from;
        m_to = to;
    }
    void transformMovement(std::vector<int>& samples) const override { fill(samples); }
    void transformTriggers(std::vector<unsigned char>& samples) const override { fill(samples); }

private:
    template <typename T> void fill(std::vector<T>& samples) const
    {
        const auto n = static_cast<std::int64_t>(samples.size());
        if (m_from < 0 || m_from >= n || m_to >= n)
            return;
        for (std::int64_t i = m_from + 1; i < m_to; ++i)
            samples[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(m_from)];
    }

    std::int64_t m_from = 0;
    std::int64_t m_to = 0;
};
