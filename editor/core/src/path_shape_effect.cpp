/*
 * Makes an undoable change to the storage's shape, meaning its set of track ids and its sample
 * count. The constructor records the current shape as before and the sorted target as after. It
 * also copies out the data the change would drop: whole tracks that are removed, and the tails
 * past a shortened sample count. redo and undo both rebuild a shape through reshape, and undo then
 * writes the kept data back with TailRestore. holdsMotion uses MotionProbe to tell whether a track
 * has any nonzero sample.
 */
#include "editor/path_shape_effect.h"

#include "sdk/copy_track_data_transformation.h"

#include <algorithm>

namespace {

bool listed(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Writes kept samples back from their index on, as far as the track reaches.
struct TailRestore : SDK::ITransformation
{
    std::uint32_t from = 0;
    const std::vector<int>* movement = nullptr;
    const std::vector<unsigned char>* triggers = nullptr;
    void transformMovement(std::vector<int>& samples) const override
    {
        restoreTail(*movement, samples);
    }
    void transformTriggers(std::vector<unsigned char>& samples) const override
    {
        restoreTail(*triggers, samples);
    }
    template <typename T>
    void restoreTail(const std::vector<T>& kept, std::vector<T>& samples) const
    {
        // Nothing is written when from lies past the track; otherwise the copy is bounded by both
        // the kept data and the room left: from 100, 150 samples and 80 kept copies 50.
        if (from >= samples.size())
            return;
        const std::size_t count = std::min(kept.size(), samples.size() - from);
        std::copy(kept.begin(), kept.begin() + std::ptrdiff_t(count),
                  samples.begin() + std::ptrdiff_t(from));
    }
};

struct MotionProbe : SDK::ITransformation
{
    bool* found = nullptr;
    void transformMovement(std::vector<int>& samples) const override { check(samples); }
    void transformTriggers(std::vector<unsigned char>& samples) const override { check(samples); }
    // Each call overwrites found, so it reflects whichever sample set the storage checks last.
    template <typename T> void check(const std::vector<T>& samples) const
    {
        *found = std::any_of(samples.begin(), samples.end(), [](T value) { return value != 0; });
    }
};

} // namespace

PathShapeEffect::PathShapeEffect(SDK::ITrackStorage& storage, PathShape target,
                                 std::function<void()> reshaped)
    : m_storage(storage), m_reshaped(std::move(reshaped)), m_before(shapeOf(storage)),
      m_after(std::move(target))
{
    std::sort(m_after.trackIds.begin(), m_after.trackIds.end());
    for (int id : m_before.trackIds) {
        const bool removed = !listed(m_after.trackIds, id);
        // A track that stays and is not shortened loses nothing, so nothing is kept for it.
        if (!removed && m_after.sampleCount >= m_before.sampleCount)
            continue;
        Kept& kept = m_kept[id];
        // A removed track is kept whole; a shortened one from the new count on, so going from 1000
        // to 600 samples keeps samples 600 and after.
        kept.from = removed ? 0 : m_after.sampleCount;
        SDK::TrackDataCopy copy;
        // The copy begins at kept.from.
        m_storage.applyTransformation(SDK::CopyTrackDataTransformation(copy, kept.from), id);
        kept.movement = std::move(copy.movement);
        kept.triggers = std::move(copy.triggers);
    }
}

PathShape PathShapeEffect::shapeOf(const SDK::ITrackStorage& storage)
{
    PathShape shape{storage.trackIds(), storage.sampleCount()};
    std::sort(shape.trackIds.begin(), shape.trackIds.end());
    return shape;
}

bool PathShapeEffect::holdsMotion(SDK::ITrackStorage& storage, int trackId)
{
    bool found = false;
    MotionProbe probe;
    probe.found = &found;
    storage.applyTransformation(probe, trackId);
    return found;
}

void PathShapeEffect::reshape(const PathShape& shape)
{
    // Tracks outside the shape go, the count is set, then tracks the shape lists but the storage
    // lacks are created.
    for (int id : m_storage.trackIds()) {
        if (!listed(shape.trackIds, id))
            m_storage.removeTrack(id);
    }
    m_storage.setSampleCount(shape.sampleCount);
    for (int id : shape.trackIds) {
        if (!m_storage.hasTrack(id))
            m_storage.createTrack(id);
    }
    if (m_reshaped)
        m_reshaped();
}

void PathShapeEffect::redo()
{
    reshape(m_after);
}

void PathShapeEffect::undo()
{
    reshape(m_before);
    // Tracks removed by redo exist again here, and their kept samples are written back from their
    // index on.
    for (const auto& [id, kept] : m_kept) {
        TailRestore restore;
        restore.from = kept.from;
        restore.movement = &kept.movement;
        restore.triggers = &kept.triggers;
        m_storage.applyTransformation(restore, id);
    }
}
