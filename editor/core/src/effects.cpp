/*
 * Applies a transformation to a sample range of several tracks and makes the change undoable
 * through storage snapshots. On apply, BaseEffect snapshots the range and then runs transform.
 * transform copies each whole track out, changes the copy and writes back only the range through
 * CopyIn. Undo restores the snapshot and redo transforms again. A cancel during transform restores
 * the snapshot, and on apply the snapshot is dropped. EffectProgress carries sample counts, and
 * BackupEffect keeps whole-storage before and after snapshots.
 */
#include "editor/effects.h"

#include "ostra/log.h"
#include "sdk/copy_track_data_transformation.h"

#include <algorithm>

namespace {

// Writes samples from..to back; nothing when the track's length no longer matches.
class CopyIn : public SDK::ITransformation
{
public:
    // Only a reference to copy is kept, so a CopyIn must not outlive it. In transform both live
    // for a single loop step.
    CopyIn(const SDK::TrackDataCopy& copy, SDK::SampleIndexRange range)
        : m_copy(copy), m_range(range)
    {
    }
    void transformMovement(std::vector<int>& samples) const override
    {
        // A copy holds either movement or triggers, so one of the two calls does nothing.
        if (!m_copy.isTriggers)
            copyRange(m_copy.movement, samples);
    }
    void transformTriggers(std::vector<unsigned char>& samples) const override
    {
        if (m_copy.isTriggers)
            copyRange(m_copy.triggers, samples);
    }

private:
    template <typename T> void copyRange(const std::vector<T>& from, std::vector<T>& to) const
    {
        // Only ranges inside a same-sized track are written. For example, range (2,5) on 10
        // samples copies the 4 samples 2..5, while second = 10 writes nothing.
        if (from.size() != to.size() || m_range.first < 0 || m_range.first > m_range.second ||
            static_cast<std::size_t>(m_range.second) >= to.size())
            return;
        std::copy(from.begin() + m_range.first, from.begin() + m_range.second + 1,
                  to.begin() + m_range.first);
    }

    const SDK::TrackDataCopy& m_copy;
    SDK::SampleIndexRange m_range;
};

} // namespace

void EffectProgress::begin(std::int64_t totalSamples)
{
    // Each begin restarts the done count at zero.
    m_totalSamples.store(totalSamples);
    m_doneSamples.store(0);
}

int EffectProgress::percent() const
{
    const std::int64_t total = m_totalSamples.load();
    // A zero or negative total reports 0 rather than dividing by zero.
    if (total <= 0)
        return 0;
    // For example, 2048 of 8192 samples gives 25. The clamp keeps the result in 0..100 if done
    // passes total.
    return static_cast<int>(std::clamp<std::int64_t>(m_doneSamples.load() * 100 / total, 0, 100));
}

// The default ignores progress and cannot be cancelled, so it always reports completion.
bool IEffect::run(EffectAction action, EffectProgress&)
{
    switch (action) {
    case EffectAction::Apply:
        apply();
        break;
    case EffectAction::Undo:
        undo();
        break;
    case EffectAction::Redo:
        redo();
        break;
    }
    return true;
}

BaseEffect::BaseEffect(SDK::ITrackStorage& storage,
                       std::unique_ptr<SDK::ITransformation> transformation,
                       std::vector<int> trackTypes, SDK::SampleIndexRange range)
    : m_storage(storage), m_transformation(std::move(transformation)),
      m_trackTypes(std::move(trackTypes)), m_range(range)
{
}

BaseEffect::~BaseEffect()
{
    // A negative id means no snapshot is held, so there is nothing to drop.
    if (m_snapshotId >= 0)
        m_storage.dropSnapshot(m_snapshotId);
}

void BaseEffect::apply()
{
    EffectProgress unwatched;
    run(EffectAction::Apply, unwatched);
}

void BaseEffect::redo()
{
    EffectProgress unwatched;
    run(EffectAction::Redo, unwatched);
}

bool BaseEffect::run(EffectAction action, EffectProgress& progress)
{
    switch (action) {
    case EffectAction::Apply:
        // The snapshot covers the range on every listed track type and is what undo restores.
        m_snapshotId = m_storage.takeSnapshot(m_trackTypes, m_range.first, m_range.second);
        if (m_snapshotId < 0) {
            Ostra::logError("Failed to create snapshot! Effect cannot be applied");
            // Returning true with no snapshot makes the effect count as completed. Its undo and
            // redo then do nothing.
            return true;
        }
        if (!transform(progress)) {
            // The id is reset so the destructor does not drop the snapshot a second time.
            // Returning false tells the manager not to keep the effect.
            m_storage.dropSnapshot(m_snapshotId);
            m_snapshotId = -1;
            return false;
        }
        return true;
    case EffectAction::Redo:
        // Redo transforms the current data again and keeps the snapshot taken at apply. Without a
        // snapshot it does nothing and reports completion.
        return m_snapshotId < 0 || transform(progress);
    case EffectAction::Undo:
        undo();
        return true;
    }
    return true;
}

void BaseEffect::undo()
{
    if (m_snapshotId >= 0)
        m_storage.restoreSnapshot(m_snapshotId);
}

QString BaseEffect::errorText() const
{
    // Only transformations that report errors give text. All others give an empty string.
    const auto* reporting = dynamic_cast<const IReportingTransformation*>(m_transformation.get());
    return reporting ? reporting->errorText() : QString();
}

bool BaseEffect::transform(EffectProgress& progress)
{
    // Before apply and redo the range holds what the snapshot holds: a cancel restores it.
    const bool wasModified = m_storage.isModified();
    // For example, range (100,199) is 100 samples, so with 3 track types the total is 300.
    const std::int64_t rangeSamples = std::int64_t(m_range.second) - m_range.first + 1;
    progress.begin(rangeSamples * std::int64_t(m_trackTypes.size()));
    const auto* watched = dynamic_cast<const IWatchedTransformation*>(m_transformation.get());
    std::int64_t done = 0;
    for (int type : m_trackTypes) {
        SDK::TrackDataCopy copy;
        // The whole track is copied out, but only the range is written back.
        m_storage.applyTransformation(SDK::CopyTrackDataTransformation(copy), type);
        // Trigger tracks never take the watched path, so no progress is reported within them.
        if (copy.isTriggers)
            m_transformation->transformTriggers(copy.triggers);
        else if (watched)
            watched->transformWatched(copy.movement, progress);
        else
            m_transformation->transformMovement(copy.movement);
        // A cancel restores the snapshot for all tracks, including those already written back in
        // earlier steps.
        if (progress.cancelRequested()) {
            m_storage.restoreSnapshot(m_snapshotId);
            if (!wasModified)
                m_storage.clearModified();
            return false;
        }
        m_storage.applyTransformation(CopyIn(copy, m_range), type);
        done += rangeSamples;
        // Progress moves in whole tracks, counting only range samples.
        progress.setDone(done);
    }
    return true;
}

BackupEffect::~BackupEffect()
{
    // Both whole-storage snapshots are released if taken.
    for (int id : {m_beforeId, m_afterId}) {
        if (id >= 0)
            m_storage.dropSnapshot(id);
    }
}

void BackupEffect::capture(int& id)
{
    if (id >= 0)
        m_storage.dropSnapshot(id);
    // With no samples, last is -1.
    const int last = static_cast<int>(m_storage.sampleCount()) - 1;
    id = m_storage.takeSnapshotOfAll(0, last);
}

void BackupEffect::undo()
{
    // Nothing is restored until both the before and after snapshots exist.
    if (m_beforeId >= 0 && m_afterId >= 0)
        m_storage.restoreSnapshot(m_beforeId);
}

void BackupEffect::redo()
{
    if (m_beforeId >= 0 && m_afterId >= 0)
        m_storage.restoreSnapshot(m_afterId);
}
