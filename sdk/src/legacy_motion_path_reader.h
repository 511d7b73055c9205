#pragma once
#include "sdk/track_storage.h"

#include <QIODevice>
#include <QString>

namespace SDK {

// Loads an older "mph" file (a big-endian Qt data stream) into a freshly reset storage. Every
// length in the file is checked against the bytes that remain before anything is allocated.
bool readLegacyMotionPath(ITrackStorage& storage, QIODevice& device);

} // namespace SDK
