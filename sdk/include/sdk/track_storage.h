#pragma once
// The in-memory motion path: interval, sample count and the tracks, behind one lock.
#include "sdk/painter.h"
#include "sdk/routines.h"
#include "sdk/serializable.h"
#include "sdk/telemetry_record.h"
#include "sdk/transformation.h"

#include <cstdint>
#include <vector>

namespace SDK {

// The most samples a motion path may hold: 186 hours at 10 ms, far beyond any movie, yet small
// enough that a file claiming more is refused before anything is allocated for it.
constexpr std::uint32_t MaxSampleCount = std::uint32_t{1} << 26;

class ITrackStorageSnapshotControllerListener
{
public:
    virtual ~ITrackStorageSnapshotControllerListener() = default;
    // A snapshot lost its last track copy.
    virtual void snapshotDropped(int snapshotId) = 0;
};

// Every operation takes the storage's non-recursive lock for its whole duration, listener
// calls included: a listener must not call back into the storage while being notified.
class ITrackStorage : public ISerializable,
                      public ITelemetryUpdater,
                      public ITrackStorageSnapshotControllerListener
{
public:
    class IStorageChangeListener
    {
    public:
        virtual ~IStorageChangeListener() = default;
        virtual void trackAdded(int trackId) = 0;
        virtual void trackRemoved(int trackId) = 0;
        virtual void sampleCountChanged(std::uint32_t sampleCount) = 0;
        virtual void snapshotDropped(int snapshotId) = 0;
    };

    virtual void addListener(IStorageChangeListener* listener) = 0;
    virtual void removeListener(IStorageChangeListener* listener) = 0;
    virtual IPainter* trackPainter(int trackId) = 0;
    virtual void createTrack(int trackId) = 0;
    virtual void removeTrack(int trackId) = 0;
    virtual bool hasTrack(int trackId) const = 0;
    virtual void setSampleCount(std::uint32_t sampleCount) = 0;
    virtual bool isTrackEnabled(int trackId) const = 0;
    virtual void setTrackEnabled(int trackId, bool enabled) = 0;
    virtual std::uint32_t sampleCount() const = 0;
    virtual std::uint32_t interval() const = 0; // ms per sample
    virtual void setInterval(std::uint32_t intervalMs) = 0;
    // Snapshot of the listed tracks over from..to (unknown identifiers skipped); -1 on failure.
    virtual int takeSnapshot(const std::vector<int>& trackIds, int from, int to) = 0;
    virtual int takeSnapshotOfAll(int from, int to) = 0;
    virtual void dropSnapshot(int snapshotId) = 0;
    virtual void restoreSnapshot(int snapshotId) = 0;
    virtual std::vector<int> snapshotIds() const = 0;
    virtual void applyTransformation(const ITransformation& transformation, int trackId) = 0;
    virtual void record(const JoystickData& joystick, int sampleIndex) = 0;
    virtual std::vector<int> trackIds() const = 0;
    virtual bool isModified() const = 0;
    virtual void clearModified() = 0;
    // Marks the motion path as changed, as an edit would (a restored unsaved copy).
    virtual void markModified() = 0;
    // Grows with every change that marks the motion path modified and never goes back, so a
    // copy taken at one revision is current as long as the revision stays the same.
    virtual std::uint64_t revision() const = 0;
};

} // namespace SDK
