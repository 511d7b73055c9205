/*
 * Each snapshot identifier maps to a list of per-track copies. Storage changes arrive through the
 * storage listener interface the controller inherits. The factory lets a storage build its
 * controller bound to a listener that is told when a snapshot loses its last copy.
 */
#pragma once
// Keeps the snapshots of one storage and prunes copies that can no longer be restored.
#include "sdk/track.h"
#include "sdk/track_storage.h"

#include <map>
#include <memory>
#include <vector>

namespace SDK {

// The storage's snapshot logic sits behind this interface, so the storage can be given any
// controller through a factory.
class ITrackStorageSnapshotController : public ITrackStorage::IStorageChangeListener
{
public:
    // Snapshot of every given track over from..to; -1 for an empty list or any refused range.
    virtual int takeSnapshot(const std::vector<ITrack*>& tracks, int from, int to) = 0;
    virtual int dropSnapshot(int snapshotId) = 0; // number dropped, 0 or 1
    virtual bool restoreSnapshot(int snapshotId) = 0;
    virtual std::vector<int> snapshotIds() const = 0;
};

class TrackStorageSnapshotController : public ITrackStorageSnapshotController
{
public:
    explicit TrackStorageSnapshotController(ITrackStorageSnapshotControllerListener* listener)
        : m_listener(listener)
    {
    }

    // Adding a track leaves every existing snapshot as it is.
    void trackAdded(int) override {}
    void trackRemoved(int trackId) override;
    void sampleCountChanged(std::uint32_t sampleCount) override;
    // Ignored here; snapshots are dropped through dropSnapshot instead.
    void snapshotDropped(int) override {}

    int takeSnapshot(const std::vector<ITrack*>& tracks, int from, int to) override;
    int dropSnapshot(int snapshotId) override;
    bool restoreSnapshot(int snapshotId) override;
    std::vector<int> snapshotIds() const override;

private:
    using Copies = std::vector<std::unique_ptr<ITrackSnapshot>>;
    template <typename Survives> void prune(Survives survives);

    // Snapshot identifier to its track copies, kept in identifier order by the map.
    std::map<int, Copies> m_snapshots;
    // Starts at -1, the same value takeSnapshot reports for a failure, before any snapshot exists.
    int m_lastId = -1;
    // Not owned: the controller only stores the pointer and never deletes it.
    ITrackStorageSnapshotControllerListener* m_listener;
};

class ITrackStorageSnapshotControllerFactory
{
public:
    virtual ~ITrackStorageSnapshotControllerFactory() = default;
    virtual std::unique_ptr<ITrackStorageSnapshotController>
    create(ITrackStorageSnapshotControllerListener* listener) = 0;
};

class TrackStorageSnapshotControllerFactory : public ITrackStorageSnapshotControllerFactory
{
public:
    std::unique_ptr<ITrackStorageSnapshotController>
    create(ITrackStorageSnapshotControllerListener* listener) override
    {
        // Each call yields a fresh controller with no snapshots, reporting to the given listener.
        return std::make_unique<TrackStorageSnapshotController>(listener);
    }
};

} // namespace SDK
