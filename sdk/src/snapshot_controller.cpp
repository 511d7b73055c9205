/*
 * Keeps numbered snapshots, each a set of per-track copies taken over a sample range, and restores
 * or drops them on request. Ids only increase, one per stored snapshot. As a storage listener it
 * prunes copies when a track goes or the sample count changes, erasing a snapshot once no copy
 * remains and reporting its id to the listener.
 */
#include "sdk/snapshot_controller.h"

#include <algorithm>

namespace SDK {

int TrackStorageSnapshotController::takeSnapshot(const std::vector<ITrack*>& tracks, int from,
                                                 int to)
{
    // An empty track list, or any track that cannot make a copy, returns -1 and stores nothing;
    // copies made so far are discarded.
    if (tracks.empty())
        return -1;
    Copies copies;
    copies.reserve(tracks.size());
    for (ITrack* track : tracks) {
        auto copy = track->createSnapshot(from, to);
        if (!copy)
            return -1;
        copies.push_back(std::move(copy));
    }
    m_snapshots.emplace(++m_lastId, std::move(copies));
    return m_lastId;
}

int TrackStorageSnapshotController::dropSnapshot(int snapshotId)
{
    // Returns 1 if the id was known, otherwise 0.
    return static_cast<int>(m_snapshots.erase(snapshotId));
}

bool TrackStorageSnapshotController::restoreSnapshot(int snapshotId)
{
    const auto it = m_snapshots.find(snapshotId);
    if (it == m_snapshots.end())
        return false;
    for (const auto& copy : it->second)
        copy->restore();
    return true;
}

std::vector<int> TrackStorageSnapshotController::snapshotIds() const
{
    std::vector<int> ids;
    ids.reserve(m_snapshots.size());
    for (const auto& entry : m_snapshots)
        ids.push_back(entry.first);
    return ids;
}

// Copies for which survives is false are removed; a snapshot left empty is erased and reported,
// while others keep their remaining copies.
template <typename Survives> void TrackStorageSnapshotController::prune(Survives survives)
{
    for (auto it = m_snapshots.begin(); it != m_snapshots.end();) {
        Copies& copies = it->second;
        copies.erase(std::remove_if(copies.begin(), copies.end(),
                                    [&](const auto& copy) { return !survives(*copy); }),
                     copies.end());
        if (!copies.empty()) {
            ++it;
            continue;
        }
        const int id = it->first;
        it = m_snapshots.erase(it);
        if (m_listener)
            m_listener->snapshotDropped(id);
    }
}

void TrackStorageSnapshotController::trackRemoved(int trackId)
{
    prune([trackId](const ITrackSnapshot& copy) { return copy.trackId() != trackId; });
}

void TrackStorageSnapshotController::sampleCountChanged(std::uint32_t sampleCount)
{
    prune([sampleCount](const ITrackSnapshot& copy) { return copy.fits(sampleCount); });
}

} // namespace SDK
