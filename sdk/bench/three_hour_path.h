/*
 * Builds a bare track storage whose seven tracks hold deterministic samples, so every run that
 * loads it sees the same full-length data.
 */
#pragma once
// A 3-hour motion path: 1,080,000 samples at 10 ms on all six movement tracks and the triggers.
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_storage_bare.h"

#include <memory>

constexpr std::uint32_t ThreeHourSamples = 1'080'000;

inline std::unique_ptr<SDK::TrackStorageBare> makeThreeHourPath()
{
    auto storage = SDK::createBareTrackStorage();
    for (int id = 0; id <= 6; ++id)
        storage->createTrack(id);
    std::vector<int> movement(ThreeHourSamples);
    std::vector<unsigned char> triggers(ThreeHourSamples);
    for (std::uint32_t i = 0; i < ThreeHourSamples; ++i) {
        // Unsigned multiplication wraps modulo 2^32, and the remainder minus 32768 spans
        // -32768..32767.
        movement[i] = static_cast<int>((i * 2654435761u) % 65536) - 32768;
        // Steps up once every 100 samples and wraps past 255 through the unsigned char conversion.
        triggers[i] = static_cast<unsigned char>(i / 100);
    }
    for (int id = 0; id <= 5; ++id)
        storage->applyTransformation(SDK::SetTrackDataTransformation(movement, {}), id);
    storage->applyTransformation(SDK::SetTrackDataTransformation({}, triggers), 6);
    storage->setSampleCount(ThreeHourSamples);
    return storage;
}
