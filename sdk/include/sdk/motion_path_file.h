#pragma once
// Reading and writing motion path files, and finding the file that belongs to a movie.
#include "sdk/track_storage.h"

#include <QString>
#include <string>

namespace SDK {

constexpr const char* NativeMotionPathExtension = "sph";
constexpr const char* LegacyMotionPathExtension = "mph";

// Resets the storage and loads a "sph" or "mph" file into it (suffix compared case-sensitively).
// False for a file that cannot be read, is malformed, has an interval of 0, or has another
// suffix; a path without a suffix leaves the storage untouched.
bool loadMotionPathFile(const QString& path, ITrackStorage& storage);
// The reset a load starts with: no tracks, no snapshots, no samples, unmodified, 10 ms.
void clearTrackStorage(ITrackStorage& storage);

bool readNativeMotionPath(ITrackStorage& storage, const std::string& path);
// The same from any input device: version word, then the storage body.
bool readNativeMotionPath(ITrackStorage& storage, IIDevice& device);
bool writeNativeMotionPath(const std::string& path, const ITrackStorage& storage);

// Writes path + ".tmp", flushes it to disk and moves it over path, after a backup copy of the
// old file; clears the storage's modified flag on success.
bool saveMotionPathFile(const QString& path, ITrackStorage& storage);

// Copies an existing file to path + ".bak" (or "name(N).bak" when that cannot be replaced).
void makeBackupCopy(const QString& path);

// The motion path file of a movie: URL scheme removed, suffix replaced, percent-escapes decoded.
QString motionPathFileName(const QString& location, const QString& suffix);

} // namespace SDK
