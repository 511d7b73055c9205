/*
 * Builds a track storage over the configurations and processor provider held as members of this
 * object, with dummy trigger and movement painter factories, so nothing paints.
 */
#include "sdk/track_storage_bare.h"

namespace SDK {

TrackStorageBare::TrackStorageBare()
    : m_storage(createTrackStorage(&m_triggerConfiguration, &m_movementConfiguration,
                                   &m_processorProvider,
                                   std::make_unique<TriggerTrackPainterFactoryDummy>(),
                                   std::make_unique<MovementTrackPainterFactoryDummy>()))
{
}

TrackStorageBare::~TrackStorageBare() = default;

std::unique_ptr<TrackStorageBare> createBareTrackStorage()
{
    return std::make_unique<TrackStorageBare>();
}

} // namespace SDK
