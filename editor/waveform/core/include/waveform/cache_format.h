#pragma once
// The waveform cache file: one movie's envelope in the keyed cache file (ostra/cache_file.h),
// keyed by the movie's path, size and modification time.
//
// Contents: magic "WAVELANE", version 1, variant the bucket length in ms (10), kind 1 sound or
// 2 no sound (then no buckets), items the buckets, each its lowest and highest sample as two i16.
#include "ostra/cache_file.h"
#include "waveform/envelope.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Waveform {

using CacheKey = Ostra::CacheKey;

extern const Ostra::CacheFormat CacheFileFormat;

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
