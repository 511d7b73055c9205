#pragma once
// The keyed cache file: what a program worked out from one file (a movie's waveform, its
// soundtrack's features), keyed by that file's path, size and modification time. Read back only
// when every field, the length and the checksum agree: a truncated, corrupt or foreign file is
// rebuilt, never trusted, and its counts are checked against its length before anything is
// allocated.
//
// Layout (little-endian): the content's magic (8 bytes), its version u32 and variant u32, the
// file's size u64 and modification time in ms since 1970 i64, path length u32, kind u32 (the
// content's), item count u64, FNV-1a 64 checksum of path and items u64, the path's UTF-8 bytes,
// then the items (a fixed number of bytes each).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostra {

struct CacheKey
{
    std::string path; // UTF-8, absolute
    std::uint64_t sizeBytes = 0;
    std::int64_t modifiedMs = 0;
};

// What one kind of cache file holds; a content changes its version (or variant) whenever what
// it stores changes, and older files are then rebuilt.
struct CacheFormat
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t variant;
    std::size_t itemBytes;
    std::uint64_t maxItems;
    const char* extension; // of the file name, with its dot
    const char* what;      // "waveform": in the reasons a file is not used
};

// A decoded file's contents; `items` points into the bytes that were decoded.
struct CacheContents
{
    std::uint32_t kind = 0;
    std::uint64_t itemCount = 0;
    const std::uint8_t* items = nullptr;
};

constexpr std::size_t CacheHeaderBytes = 56;
constexpr std::size_t MaxCachePathBytes = 64 * 1024;

// The file name for the key: a hash of path, size and time, then the format's extension.
std::string cacheFileName(const CacheFormat& format, const CacheKey& key);
// The most bytes a file of the format can hold (anything longer is no such file).
std::uint64_t maxCacheFileBytes(const CacheFormat& format);
// `items` holds itemCount * format.itemBytes bytes.
std::vector<std::uint8_t> encodeCacheFile(const CacheFormat& format, const CacheKey& key,
                                          std::uint32_t kind, std::uint64_t itemCount,
                                          const std::vector<std::uint8_t>& items);
// Fills `contents` when `data` is a whole, intact file of the format for exactly `key`;
// otherwise says why in `error` and returns false.
bool decodeCacheFile(const CacheFormat& format, const std::uint8_t* data, std::size_t size,
                     const CacheKey& key, CacheContents& contents, std::string& error);

// Little-endian fields for the contents' own items.
void putLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes);
std::uint64_t getLittleEndian(const std::uint8_t* data, int bytes);

} // namespace Ostra
