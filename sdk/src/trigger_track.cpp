/*
 * A byte-valued trigger track that records each sample through a routine fetched from its provider
 * at construction, writes one sample into a telemetry record through the field writer, and hands
 * transformations and snapshots on.
 */
#include "sdk/trigger_track.h"

namespace SDK {

TriggerTrack::TriggerTrack(int id, std::uint32_t sampleCount,
                           ITriggerTrackPainterFactory& painterFactory,
                           TrackSnapshotFactory<unsigned char>* snapshotFactory,
                           std::unique_ptr<ITriggerTrackRoutineProvider> routineProvider,
                           TriggerFieldWriter fieldWriter)
    : Track<unsigned char>(id, sampleCount, painterFactory),
      m_routineProvider(std::move(routineProvider)), m_snapshotFactory(snapshotFactory),
      m_fieldWriter(fieldWriter)
{
    if (m_routineProvider)
        m_routine = m_routineProvider->currentRoutine();
}

std::unique_ptr<ITrackSnapshot> TriggerTrack::createSnapshot(int from, int to)
{
    // Without a snapshot factory no snapshot is made and null is returned.
    return m_snapshotFactory ? m_snapshotFactory->create(m_id, m_samples, from, to) : nullptr;
}

void TriggerTrack::apply(const ITransformation& transformation)
{
    transformation.transformTriggers(m_samples);
}

void TriggerTrack::record(const JoystickData& joystick, int sampleIndex)
{
    // Index 0 is never recorded; a missing routine or provider, or an index outside the track,
    // leaves the sample as it was.
    if (!m_routine || !m_routineProvider || sampleIndex < 1 || !indexInside(sampleIndex))
        return;
    m_samples[sampleIndex] = ((*m_routineProvider).*m_routine)(joystick);
}

void TriggerTrack::updateTelemetry(TelemetryRecord& record, int sampleIndex)
{
    if (!m_fieldWriter || !indexInside(sampleIndex))
        return;
    m_fieldWriter(record, m_samples[sampleIndex]);
}

} // namespace SDK
