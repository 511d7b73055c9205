#pragma once
// Reads a track's samples into a copy, from an index on, holding the storage's lock only for the
// copy: the other half of SetTrackDataTransformation. A track shorter than the index gives an
// empty copy.
#include "sdk/transformation.h"

#include <cstdint>
#include <vector>

namespace SDK {

struct TrackDataCopy
{
    std::vector<int> movement;
    std::vector<unsigned char> triggers;
    bool isTriggers = false;
};

class CopyTrackDataTransformation : public ITransformation
{
public:
    explicit CopyTrackDataTransformation(TrackDataCopy& out, std::uint32_t from = 0)
        : m_out(out), m_from(from)
    {
    }
    void transformMovement(std::vector<int>& samples) const override
    {
        copyFrom(samples, m_out.movement);
    }
    void transformTriggers(std::vector<unsigned char>& samples) const override
    {
        m_out.isTriggers = true;
        copyFrom(samples, m_out.triggers);
    }

private:
    template <typename T> void copyFrom(const std::vector<T>& samples, std::vector<T>& out) const
    {
        if (m_from < samples.size())
            out.assign(samples.begin() + std::ptrdiff_t(m_from), samples.end());
    }

    TrackDataCopy& m_out;
    std::uint32_t m_from;
};

} // namespace SDK
