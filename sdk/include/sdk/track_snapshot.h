#pragma once
// Saved copies of a range of one track's samples, written back to undo an edit.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace SDK {

class ITrackSnapshot
{
public:
    virtual ~ITrackSnapshot() = default;
    virtual int trackId() const = 0;
    // Writes the copy back, unless the track has become too short to hold all of it.
    virtual void restore() = 0;
    // Whether the copy's first index is still inside a track of sampleCount samples.
    virtual bool fits(std::uint32_t sampleCount) const = 0;
    virtual void truncate(std::uint32_t sampleCount) = 0;
};

template <typename T> class TrackSnapshot : public ITrackSnapshot
{
public:
    // target must outlive the snapshot (the snapshot controller drops copies of removed tracks).
    TrackSnapshot(std::vector<T> copy, std::vector<T>& target, int from, int trackId)
        : m_copy(std::move(copy)), m_target(target), m_from(from), m_trackId(trackId)
    {
    }

    int trackId() const override { return m_trackId; }

    void restore() override
    {
        if (m_from + m_copy.size() > m_target.size())
            return;
        std::copy(m_copy.begin(), m_copy.end(), m_target.begin() + m_from);
    }

    bool fits(std::uint32_t sampleCount) const override
    {
        return static_cast<std::uint32_t>(m_from) < sampleCount;
    }

    void truncate(std::uint32_t sampleCount) override
    {
        m_copy.resize(sampleCount > static_cast<std::uint32_t>(m_from) ? sampleCount - m_from : 0);
    }

private:
    std::vector<T> m_copy;
    std::vector<T>& m_target;
    std::size_t m_from; // never negative: the factory rejects such ranges
    int m_trackId;
};

template <typename T> class TrackSnapshotFactory
{
public:
    virtual ~TrackSnapshotFactory() = default;

    // A copy of samples from..to inclusive, or null unless 0 <= from < to < length.
    virtual std::unique_ptr<ITrackSnapshot> create(int trackId, std::vector<T>& samples, int from,
                                                   int to)
    {
        if (from < 0 || from >= to || static_cast<std::size_t>(to) >= samples.size())
            return nullptr;
        std::vector<T> copy(samples.begin() + from, samples.begin() + to + 1);
        return std::make_unique<TrackSnapshot<T>>(std::move(copy), samples, from, trackId);
    }
};

} // namespace SDK
