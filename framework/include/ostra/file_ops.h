#pragma once
// The few file operations whose mechanism differs per operating system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace Ostra {

// Size in bytes of an open file, or -1.
std::int64_t openFileSize(std::FILE* file);
// The size and the last modification time (ms since 1970, UTC) of the file at path (links
// followed); false when there is none.
bool fileSizeAndTime(const std::string& path, std::uint64_t& sizeBytes, std::int64_t& modifiedMs);
// Flushes the stream and makes its data durable on disk.
bool syncFileToDisk(std::FILE* file);
// Copies from to a new file to (never overwrites: false if to exists), keeping its permissions.
bool copyFileNoOverwrite(const std::string& from, const std::string& to);
// Gives the file at from a second name to (never overwrites). A cheap backup of a file that is
// about to be replaced by a rename, never of one that will be changed in place.
bool linkFileNoOverwrite(const std::string& from, const std::string& to);
// Tells the system that a large buffer about to be filled will be used as a whole, so it may
// back it with large pages (far fewer page faults while it is first written). A hint only.
void adviseLargeBuffer(void* buffer, std::size_t bytes);
// Moves from onto to, replacing an existing file in one step, and makes the rename durable.
bool replaceFile(const std::string& from, const std::string& to);

// The file that path finally names: symbolic links followed (also a dangling one, which names
// the file a save creates), path itself when it is no link.
std::string linkTarget(const std::string& path);
// Opens a regular file for reading without ever blocking on the open (a FIFO or a device is
// refused, not waited for). Null with the reason in error on failure.
std::FILE* openRegularFile(const std::string& path, std::string& error);
// Replaces the file path names (the target of a link) with what write puts into the stream:
// written to target + ".tmp" (created exclusively, never through a link; a stale one from an
// interrupted save is removed first), flushed to disk, then renamed over the target, which
// keeps its permissions. A target that is there but no regular file (a FIFO, a device, a folder)
// is refused: "not a regular file". False with the system's reason in error; the old file is
// then intact.
bool saveFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                    std::string& error);

} // namespace Ostra
