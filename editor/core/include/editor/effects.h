#pragma once
// Undoable changes of the motion path: a transformation over a range of chosen tracks, or a
// whole recording held as before/after copies of the storage.
#include "sdk/track_storage.h"
#include "sdk/transformations.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class IEffect
{
public:
    virtual ~IEffect() = default;
    virtual void apply() = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
    virtual QList<int> snapshots() = 0;
};

// A transformation that can report why it left samples alone (a failing formula).
class IReportingTransformation
{
public:
    virtual ~IReportingTransformation() = default;
    virtual QString errorText() const = 0;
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

    bool isRefused() const { return m_snapshotId < 0; }
    // The transformation's complaint, if it has one (empty otherwise).
    QString errorText() const;

private:
    void transform();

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
