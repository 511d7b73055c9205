/*
 * Reads every track's samples out of a storage by applying a copy transformation per track,
 * widening trigger masks to int.
 */
#include "track_samples.h"

#include "sdk/copy_track_data_transformation.h"

std::vector<TrackSamples> copyTrackSamples(SDK::ITrackStorage& storage)
{
    const bool wasModified = storage.isModified();
    std::vector<TrackSamples> tracks;
    for (int id : storage.trackIds()) {
        TrackSamples track;
        track.id = id;
        SDK::TrackDataCopy copy;
        storage.applyTransformation(SDK::CopyTrackDataTransformation(copy), id);
        track.trigger = copy.isTriggers;
        if (copy.isTriggers)
            track.values.assign(copy.triggers.begin(), copy.triggers.end());
        else
            track.values = std::move(copy.movement);
        tracks.push_back(std::move(track));
    }
    // Applying the transformations may mark the storage modified; the flag is cleared only when it
    // was clear before.
    if (!wasModified)
        storage.clearModified();
    return tracks;
}
