#pragma once
// Reading and writing motion path files, and finding the file that belongs to a movie.
#include "sdk/cancel_flag.h"
#include "sdk/track_storage.h"

#include <QString>
#include <string>

namespace SDK {

constexpr const char* NativeMotionPathExtension = "sph";
constexpr const char* LegacyMotionPathExtension = "mph";

// Resets the storage and loads a "sph" or "mph" file into it (suffix compared case-sensitively).
// False for a file that cannot be read, is malformed, has an interval of 0, or has another
// suffix; a path without a suffix leaves the storage untouched. A FIFO or other file that is not
// regular is refused without waiting for it. On failure, error (when given) says why. A native
// file's reading stops soon after cancel is set: false, "cancelled", the storage cleared.
bool loadMotionPathFile(const QString& path, ITrackStorage& storage, QString* error = nullptr,
                        const CancelFlag* cancel = nullptr);
// The reset a load starts with: no tracks, no snapshots, no samples, unmodified, 10 ms.
void clearTrackStorage(ITrackStorage& storage);

bool readNativeMotionPath(ITrackStorage& storage, const std::string& path);
// The same from any input device: version word, then the storage body.
bool readNativeMotionPath(ITrackStorage& storage, IIDevice& device);
bool writeNativeMotionPath(const std::string& path, const ITrackStorage& storage);

// True for a name the native format is written under (suffix ".sph", as the loaders read it).
bool isNativeMotionPathFile(const QString& path);

// Saves through saveFileSafely (a link's target is saved, its permissions kept), after a backup of
// the old file; clears the storage's modified flag on success. Only a name ending in ".sph" is
// written. On failure, error (when given) holds the reason.
bool saveMotionPathFile(const QString& path, ITrackStorage& storage, QString* error = nullptr);

// Copies an existing file (a link's target) to its name + ".bak" (or "name(N).bak" when that cannot
// be replaced).
void makeBackupCopy(const QString& path);

// The motion path file of a movie: URL scheme removed, suffix replaced, percent-escapes decoded.
QString motionPathFileName(const QString& location, const QString& suffix);

} // namespace SDK
