/*
 * Every storage operation is forwarded unchanged to one owned TrackStorage. Locking, listeners,
 * snapshots, serialization and modification tracking therefore behave as in the full storage. The
 * wrapper only adds ownership of the do-nothing parts that storage relies on, and
 * createBareTrackStorage hands one out on the heap.
 */
#pragma once
// A storage for programs that only play motion paths back: a full storage built over
// do-nothing configurations, processors and painters, which it owns.
#include "sdk/routine_dummies.h"
#include "sdk/track_storage_impl.h"

namespace SDK {

class TrackStorageBare : public ITrackStorage
{
public:
    TrackStorageBare();
    ~TrackStorageBare() override;

    // Writes the inner storage's body, so a file saved here has the same layout as one from the
    // full storage.
    bool serialize(IODevice& device) const override { return m_storage->serialize(device); }
    bool deserialize(IIDevice& device, std::uint32_t version) override
    {
        return m_storage->deserialize(device, version);
    }
    void updateTelemetry(TelemetryRecord& record, int sampleIndex) override
    {
        m_storage->updateTelemetry(record, sampleIndex);
    }
    // Passed straight through, so the inner storage handles a dropped snapshot exactly as it would
    // unwrapped.
    void snapshotDropped(int snapshotId) override { m_storage->snapshotDropped(snapshotId); }

    // Listeners register on the inner storage and are called under its lock. A listener must not
    // call back into this wrapper either, because every call here reaches that same lock.
    void addListener(IStorageChangeListener* listener) override
    {
        m_storage->addListener(listener);
    }
    void removeListener(IStorageChangeListener* listener) override
    {
        m_storage->removeListener(listener);
    }
    IPainter* trackPainter(int trackId) override { return m_storage->trackPainter(trackId); }
    void createTrack(int trackId) override { m_storage->createTrack(trackId); }
    void removeTrack(int trackId) override { m_storage->removeTrack(trackId); }
    bool hasTrack(int trackId) const override { return m_storage->hasTrack(trackId); }
    void setSampleCount(std::uint32_t sampleCount) override
    {
        m_storage->setSampleCount(sampleCount);
    }
    bool isTrackEnabled(int trackId) const override { return m_storage->isTrackEnabled(trackId); }
    void setTrackEnabled(int trackId, bool enabled) override
    {
        m_storage->setTrackEnabled(trackId, enabled);
    }
    // Reads the inner storage's atomic count, which it does without taking the lock.
    std::uint32_t sampleCount() const override { return m_storage->sampleCount(); }
    std::uint32_t interval() const override { return m_storage->interval(); }
    void setInterval(std::uint32_t intervalMs) override { m_storage->setInterval(intervalMs); }
    int takeSnapshot(const std::vector<int>& trackIds, int from, int to) override
    {
        return m_storage->takeSnapshot(trackIds, from, to);
    }
    int takeSnapshotOfAll(int from, int to) override
    {
        return m_storage->takeSnapshotOfAll(from, to);
    }
    void dropSnapshot(int snapshotId) override { m_storage->dropSnapshot(snapshotId); }
    void restoreSnapshot(int snapshotId) override { m_storage->restoreSnapshot(snapshotId); }
    std::vector<int> snapshotIds() const override { return m_storage->snapshotIds(); }
    void applyTransformation(const ITransformation& transformation, int trackId) override
    {
        m_storage->applyTransformation(transformation, trackId);
    }
    void record(const JoystickData& joystick, int sampleIndex) override
    {
        m_storage->record(joystick, sampleIndex);
    }
    std::vector<int> trackIds() const override { return m_storage->trackIds(); }
    bool isModified() const override { return m_storage->isModified(); }
    void clearModified() override { m_storage->clearModified(); }
    void markModified() override { m_storage->markModified(); }
    std::uint64_t revision() const override { return m_storage->revision(); }

private:
    // Declared before the storage so that they outlive its tracks.
    TriggerTrackRoutineConfigurationDummy m_triggerConfiguration;
    MovementTrackRoutineConfigurationDummy m_movementConfiguration;
    MovementTrackInputProcessorProviderDummy m_processorProvider;
    // Owned. Members are destroyed in reverse order, so this storage and its tracks go away before
    // the dummies declared above.
    std::unique_ptr<TrackStorage> m_storage;
};

// The dummies live inside the returned object, so the storage cannot be used after that object is
// destroyed.
std::unique_ptr<TrackStorageBare> createBareTrackStorage();

} // namespace SDK
