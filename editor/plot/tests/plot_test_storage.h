/*
 * Builds a storage whose two painter factories share one change counter, with helpers that replace
 * a track's samples and then announce the change.
 */
#pragma once
// A real track storage with the editor's painters and do-nothing recording collaborators.
#include "movement_track_painter.h"
#include "trigger_track_painter.h"

#include "sdk/routine_dummies.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_storage_impl.h"

#include <memory>
#include <vector>

struct PlotTestStorage
{
    explicit PlotTestStorage(std::uint32_t sampleCount,
                             std::vector<int> trackIds = {0, 1, 2, 3, 4, 5, 6})
        : changes(std::make_shared<SampleChangeCounter>()),
          storage(SDK::createTrackStorage(&triggerConfiguration, &movementConfiguration,
                                          &processors,
                                          std::make_unique<TriggerTrackPainterFactory>(changes),
                                          std::make_unique<MovementTrackPainterFactory>(changes)))
    {
        storage->setSampleCount(sampleCount);
        for (int id : trackIds)
            storage->createTrack(id);
    }

    void setMovement(int trackId, std::vector<int> samples)
    {
        storage->applyTransformation(SDK::SetTrackDataTransformation(std::move(samples), {}),
                                     trackId);
        // Bumping after the write makes the painters' scan marks stale, so the next paint rescans.
        changes->bump();
    }
    void setTriggers(std::vector<unsigned char> samples)
    {
        // Triggers always go to track 6, so the track ids given must include 6.
        storage->applyTransformation(SDK::SetTrackDataTransformation({}, std::move(samples)), 6);
        changes->bump();
    }

    SDK::TriggerTrackRoutineConfigurationDummy triggerConfiguration;
    SDK::MovementTrackRoutineConfigurationDummy movementConfiguration;
    SDK::MovementTrackInputProcessorProviderDummy processors;
    // It is declared before storage, so it already exists when the constructor hands it to the
    // factories.
    std::shared_ptr<SampleChangeCounter> changes;
    std::unique_ptr<SDK::TrackStorage> storage;
};
