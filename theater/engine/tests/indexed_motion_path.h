#pragma once
// A motion path whose track 0 holds each sample's own index, so that a position record tells
// which sample was sent.
#include "sdk/motion_path_file.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_storage_bare.h"

#include <QFile>
#include <QString>

#include <vector>

namespace EngineTest {

inline bool writeIndexedMotionPath(const QString& path, std::uint32_t sampleCount,
                                   std::uint32_t intervalMs = 10)
{
    auto storage = SDK::createBareTrackStorage();
    storage->setInterval(intervalMs);
    storage->createTrack(0);
    storage->setSampleCount(sampleCount);
    std::vector<int> samples(sampleCount);
    for (std::uint32_t i = 0; i < sampleCount; ++i)
        samples[i] = int(i);
    storage->applyTransformation(SDK::SetTrackDataTransformation(samples, {}), 0);
    // Written under any name, as a test may need a file where no save would put one.
    return SDK::writeNativeMotionPath(QFile::encodeName(path).toStdString(), *storage);
}

} // namespace EngineTest
