#pragma once
// The few file operations whose mechanism differs per operating system.
#include <cstdint>
#include <cstdio>
#include <string>

namespace SDK {

// Size in bytes of an open file, or -1.
std::int64_t openFileSize(std::FILE* file);
// Flushes the stream and makes its data durable on disk.
bool syncFileToDisk(std::FILE* file);
// Moves from onto to, replacing an existing file in one step, and makes the rename durable.
bool replaceFile(const std::string& from, const std::string& to);

} // namespace SDK
