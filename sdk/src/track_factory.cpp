/*
 * Two factories build tracks for the storage: one for the movement ids, one for the trigger id.
 * Each owns a painter factory and a snapshot factory and hands their addresses to the tracks it
 * makes; movement tracks keep the snapshot factory pointer, so a factory must outlive its tracks.
 */
#include "sdk/track_factory.h"

#include "sdk/movement_track.h"
#include "sdk/track_ids.h"
#include "sdk/trigger_track.h"

namespace SDK {

MovementTrackFactory::MovementTrackFactory(
    IMovementTrackRoutineConfiguration* configuration,
    IMovementTrackInputProcessorProvider* processorProvider,
    std::unique_ptr<IMovementTrackPainterFactory> painterFactory)
    : m_routineProviderFactory(configuration), m_painterFactory(std::move(painterFactory)),
      m_processorProvider(processorProvider)
{
}

std::unique_ptr<ITrack> MovementTrackFactory::createTrack(int id, std::uint32_t sampleCount)
{
    // Every id except Triggers and NoTrack is accepted here; an id without a field writer yields a
    // track that never writes telemetry.
    if (id == Triggers || id == NoTrack || !m_painterFactory)
        return nullptr;
    return std::make_unique<MovementTrack>(id, sampleCount, *m_painterFactory,
                                           m_routineProviderFactory, m_processorProvider,
                                           &m_snapshotFactory, movementFieldWriter(id));
}

TriggerTrackFactory::TriggerTrackFactory(
    ITriggerTrackRoutineConfiguration* configuration,
    std::unique_ptr<ITriggerTrackPainterFactory> painterFactory)
    : m_configuration(configuration), m_painterFactory(std::move(painterFactory))
{
}

std::unique_ptr<ITrack> TriggerTrackFactory::createTrack(int id, std::uint32_t sampleCount)
{
    // Only the trigger id is built; each trigger track gets its own routine provider and writes
    // its byte into the record's triggers field.
    if (id != Triggers || !m_painterFactory)
        return nullptr;
    return std::make_unique<TriggerTrack>(
        id, sampleCount, *m_painterFactory, &m_snapshotFactory,
        std::make_unique<TriggerTrackRoutineProvider>(m_configuration),
        [](TelemetryRecord& r, unsigned char v) { r.triggers = v; });
}

} // namespace SDK
