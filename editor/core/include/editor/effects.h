#pragma once
// Undoable changes of the motion path: a transformation over a range of chosen tracks, or a
// whole recording held as before/after copies of the storage.
#include "sdk/track_storage.h"
#include "sdk/transformations.h"

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Shared between a step that runs on a worker thread and the thread that watches it: how far
// the step has come, and the request to stop it.
class EffectProgress
{
public:
    void requestCancel() { m_cancelRequested.store(true); }
    bool cancelRequested() const { return m_cancelRequested.load(std::memory_order_relaxed); }
    void begin(std::int64_t totalSamples);
    void advance(std::int64_t samples) { m_doneSamples.fetch_add(samples); }
    void setDone(std::int64_t samples) { m_doneSamples.store(samples); }
    std::int64_t done() const { return m_doneSamples.load(); }
    int percent() const;

private:
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<std::int64_t> m_totalSamples{0};
    std::atomic<std::int64_t> m_doneSamples{0};
};

enum class EffectAction
{
    Apply,
    Undo,
    Redo
};

class IEffect
{
public:
    virtual ~IEffect() = default;
    virtual void apply() = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
    virtual QList<int> snapshots() = 0;
    // The action, from any thread while nothing else changes the motion path. An effect may
    // honour a cancel request: it then leaves the path exactly as it was before the action and
    // returns false. By default the plain action runs to its end.
    virtual bool run(EffectAction action, EffectProgress& progress);
    // Whether the action adds or removes tracks or changes the path's length. Such a step runs
    // on the thread that paints the rows: painters read the samples of the tracks that exist
    // without a lock, so nothing may free them under a paint.
    virtual bool reshapesPath() const { return false; }
    // Whether the step runs on the thread that asks for it, never on a worker: it is quick and
    // changes what that thread alone reads (the path's shape, the points being edited).
    virtual bool runsHere() const { return reshapesPath(); }
};

// A transformation that can report why it left samples alone (a failing formula).
class IReportingTransformation
{
public:
    virtual ~IReportingTransformation() = default;
    virtual QString errorText() const = 0;
};

// A transformation slow enough to report its progress (one per sample of its range) and to stop
// early at a cancel request; what it changed until then is thrown away by its caller.
class IWatchedTransformation
{
public:
    virtual ~IWatchedTransformation() = default;
    virtual void transformWatched(std::vector<int>& samples, EffectProgress& progress) const = 0;
};

class BaseEffect : public IEffect
{
public:
    BaseEffect(SDK::ITrackStorage& storage, std::unique_ptr<SDK::ITransformation> transformation,
               std::vector<int> trackTypes, SDK::SampleIndexRange range);
    ~BaseEffect() override;
    BaseEffect(const BaseEffect&) = delete;
    BaseEffect& operator=(const BaseEffect&) = delete;

    // Refused (nothing changes, nothing to undo or redo) when no snapshot can be taken.
    void apply() override;
    void redo() override;
    void undo() override;
    QList<int> snapshots() override { return {m_snapshotId}; }
    // Apply and redo work on a copy of each track, outside the storage's lock, and write it
    // back in one short step: painters and the GUI thread never wait for the transformation.
    // A cancel restores the snapshot (and the unmodified flag).
    bool run(EffectAction action, EffectProgress& progress) override;

    bool isRefused() const { return m_snapshotId < 0; }
    // The transformation's complaint, if it has one (empty otherwise).
    QString errorText() const;

private:
    bool transform(EffectProgress& progress);

    int m_snapshotId = -1;
    SDK::ITrackStorage& m_storage;
    std::unique_ptr<SDK::ITransformation> m_transformation;
    std::vector<int> m_trackTypes;
    SDK::SampleIndexRange m_range;
};

class BackupEffect : public IEffect
{
public:
    explicit BackupEffect(SDK::ITrackStorage& storage) : m_storage(storage) {}
    ~BackupEffect() override;
    BackupEffect(const BackupEffect&) = delete;
    BackupEffect& operator=(const BackupEffect&) = delete;

    void captureBefore() { capture(m_beforeId); }
    void captureAfter() { capture(m_afterId); }
    void apply() override {} // the recording has changed the storage already
    void redo() override;
    void undo() override;
    QList<int> snapshots() override { return {m_beforeId, m_afterId}; }

private:
    void capture(int& id);

    SDK::ITrackStorage& m_storage;
    int m_beforeId = -1;
    int m_afterId = -1;
};
