#pragma once
#include "sdk/track_storage.h"

#include <QString>

namespace SDK {

// Loads an older "mph" file (a big-endian Qt data stream) into a freshly reset storage. Every
// length in the file is checked against the bytes that remain before anything is allocated.
bool readLegacyMotionPath(ITrackStorage& storage, const QString& path);

} // namespace SDK
