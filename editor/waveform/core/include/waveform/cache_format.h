#pragma once
// The waveform cache file: one movie's envelope, keyed by the movie's path, size and
// modification time. Read back only when every field, the length and the checksum agree: a
// truncated, corrupt or foreign file is rebuilt, never trusted.
//
// Layout (little-endian): "WAVELANE", version u32 (1), bucket length in ms u32 (10), movie size
// u64, movie modification time in ms since 1970 i64, path length u32, kind u32 (1 sound,
// 2 no sound), bucket count u64, FNV-1a 64 checksum of path and buckets u64, the path's UTF-8
// bytes, then each bucket's lowest and highest sample as two i16.
#include "waveform/envelope.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Waveform {

struct CacheKey
{
    std::string path; // UTF-8, absolute
    std::uint64_t sizeBytes = 0;
    std::int64_t modifiedMs = 0;
};

enum class CacheKind : std::uint32_t
{
    Sound = 1,
    NoSound = 2,
};

struct CacheEntry
{
    CacheKind kind = CacheKind::NoSound;
    Envelope envelope;
};

// The file name for the key: a hash of path, size and time, then ".wave".
std::string cacheFileName(const CacheKey& key);
std::vector<std::uint8_t> encodeCache(const CacheKey& key, const CacheEntry& entry);
// Fills `entry` when `data` is a whole, intact cache file for exactly `key`; otherwise says why
// in `error` and returns false.
bool decodeCache(const std::uint8_t* data, std::size_t size, const CacheKey& key, CacheEntry& entry,
                 std::string& error);

} // namespace Waveform
