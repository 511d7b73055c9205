#pragma once
#include "sdk/snapshot_controller.h"
#include "sdk/track_factory.h"
#include "sdk/track_storage.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace SDK {

class TrackStorage : public ITrackStorage
{
public:
    explicit TrackStorage(ITrackStorageSnapshotControllerFactory& controllerFactory);
    ~TrackStorage() override;
    TrackStorage(const TrackStorage&) = delete;
    TrackStorage& operator=(const TrackStorage&) = delete;

    // Maps each identifier without a factory yet to this one; null is ignored.
    void registerFactory(const std::shared_ptr<ITrackFactory>& factory,
                         const std::vector<int>& trackIds);

    // Storage body: interval, sample count, track count, then identifier + body per track.
    bool serialize(IODevice& device) const override;
    bool deserialize(IIDevice& device, std::uint32_t version) override;
    void updateTelemetry(TelemetryRecord& record, int sampleIndex) override;
    void snapshotDropped(int snapshotId) override;

    void addListener(IStorageChangeListener* listener) override;
    void removeListener(IStorageChangeListener* listener) override;
    IPainter* trackPainter(int trackId) override;
    void createTrack(int trackId) override;
    void removeTrack(int trackId) override;
    bool hasTrack(int trackId) const override;
    void setSampleCount(std::uint32_t sampleCount) override;
    bool isTrackEnabled(int trackId) const override;
    void setTrackEnabled(int trackId, bool enabled) override;
    std::uint32_t sampleCount() const override { return m_sampleCount.load(); }
    std::uint32_t interval() const override;
    void setInterval(std::uint32_t intervalMs) override;
    int takeSnapshot(const std::vector<int>& trackIds, int from, int to) override;
    int takeSnapshotOfAll(int from, int to) override;
    void dropSnapshot(int snapshotId) override;
    void restoreSnapshot(int snapshotId) override;
    std::vector<int> snapshotIds() const override;
    void applyTransformation(const ITransformation& transformation, int trackId) override;
    void record(const JoystickData& joystick, int sampleIndex) override;
    std::vector<int> trackIds() const override;
    bool isModified() const override;
    void clearModified() override;
    void markModified() override;
    std::uint64_t revision() const override;

private:
    using Lock = std::lock_guard<std::mutex>;
    ITrackFactory* factoryFor(int trackId) const;
    // Inserts unless the identifier is taken (the existing track wins), then tells listeners.
    void insertTrack(std::unique_ptr<ITrack> track);
    template <typename Call> void notify(Call call);
    // Under the lock: the motion path changed.
    void touch();

    std::vector<IStorageChangeListener*> m_listeners;
    std::map<int, std::unique_ptr<ITrack>> m_tracks;
    std::uint32_t m_interval = 10;
    std::atomic<std::uint32_t> m_sampleCount{0};
    bool m_modified = false;
    std::uint64_t m_revision = 0;
    std::map<int, std::shared_ptr<ITrackFactory>> m_factories;
    std::unique_ptr<ITrackStorageSnapshotController> m_snapshotController;
    mutable std::mutex m_mutex;
};

// A storage with a trigger track factory for 6 and a movement track factory for 0..5, and no
// track yet. The configurations, the processor provider and the painter factories' owner must
// outlive it (the painter factories are handed over).
std::unique_ptr<TrackStorage>
createTrackStorage(ITriggerTrackRoutineConfiguration* triggerConfiguration,
                   IMovementTrackRoutineConfiguration* movementConfiguration,
                   IMovementTrackInputProcessorProvider* processorProvider,
                   std::unique_ptr<ITriggerTrackPainterFactory> triggerPainterFactory,
                   std::unique_ptr<IMovementTrackPainterFactory> movementPainterFactory);

} // namespace SDK
