#pragma once
// The few file operations whose mechanism differs per operating system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace SDK {

// Size in bytes of an open file, or -1.
std::int64_t openFileSize(std::FILE* file);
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

} // namespace SDK
