#pragma once
// Read access to whole sample arrays of a storage, for reporting and export.
#include "sdk/track_storage.h"

#include <vector>

struct TrackSamples
{
    int id = 0;
    bool trigger = false;
    std::vector<int> values; // trigger masks widened to int
};

// Copies the samples of every track, in ascending identifier order. Leaves the storage's
// modified flag as it was.
std::vector<TrackSamples> copyTrackSamples(SDK::ITrackStorage& storage);
