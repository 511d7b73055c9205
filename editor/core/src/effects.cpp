#include "editor/effects.h"

#include "ostra/log.h"

BaseEffect::BaseEffect(SDK::ITrackStorage& storage,
                       std::unique_ptr<SDK::ITransformation> transformation,
                       std::vector<int> trackTypes, SDK::SampleIndexRange range)
    : m_storage(storage), m_transformation(std::move(transformation)),
      m_trackTypes(std::move(trackTypes)), m_range(range)
{
}

BaseEffect::~BaseEffect()
{
    if (m_snapshotId >= 0)
        m_storage.dropSnapshot(m_snapshotId);
}

void BaseEffect::apply()
{
    m_snapshotId = m_storage.takeSnapshot(m_trackTypes, m_range.first, m_range.second);
    if (m_snapshotId < 0) {
        Ostra::logError("Failed to create snapshot! Effect cannot be applied");
        return;
    }
    transform();
}

void BaseEffect::redo()
{
    if (m_snapshotId >= 0)
        transform();
}

void BaseEffect::undo()
{
    if (m_snapshotId >= 0)
        m_storage.restoreSnapshot(m_snapshotId);
}

QString BaseEffect::errorText() const
{
    const auto* reporting = dynamic_cast<const IReportingTransformation*>(m_transformation.get());
    return reporting ? reporting->errorText() : QString();
}

void BaseEffect::transform()
{
    for (int type : m_trackTypes)
        m_storage.applyTransformation(*m_transformation, type);
}

BackupEffect::~BackupEffect()
{
    for (int id : {m_beforeId, m_afterId}) {
        if (id >= 0)
            m_storage.dropSnapshot(id);
    }
}

void BackupEffect::capture(int& id)
{
    if (id >= 0)
        m_storage.dropSnapshot(id);
    const int last = static_cast<int>(m_storage.sampleCount()) - 1;
    id = m_storage.takeSnapshotOfAll(0, last);
}

void BackupEffect::undo()
{
    if (m_beforeId >= 0 && m_afterId >= 0)
        m_storage.restoreSnapshot(m_beforeId);
}

void BackupEffect::redo()
{
    if (m_beforeId >= 0 && m_afterId >= 0)
        m_storage.restoreSnapshot(m_afterId);
}
