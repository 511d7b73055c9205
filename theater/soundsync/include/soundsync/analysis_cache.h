#pragma once
// A soundtrack's analysis kept in the user's cache folder, in the keyed cache file
// (ostra/cache_file.h), so a movie followed before starts at once.
//
// Contents: magic "SNDTRACK", version 1 (the next change of the features takes 2), variant the
// frame length in ms (16), kind 1 sound or 2 no sound (then no items), items bytes: the frame
// count u64 and the envelope's length u64, then each frame's fingerprint u32, each frame's
// loudness, each millisecond's envelope value.
#include "ostra/cache_file.h"
#include "soundsync/soundtrack_analysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SoundSync {

extern const Ostra::CacheFormat AnalysisCacheFormat;
// What the folder may hold: about 25 two-hour movies.
constexpr std::uint64_t AnalysisCacheLimitBytes = 256ull * 1024 * 1024;

// `analysis` is Sound or NoSound.
std::vector<std::uint8_t> encodeAnalysisCache(const Ostra::CacheKey& key, const Analysis& analysis);
// Fills `analysis` when `data` is a whole, intact, consistent file for exactly `key`; otherwise
// says why in `error` and returns false.
bool decodeAnalysisCache(const std::uint8_t* data, std::size_t size, const Ostra::CacheKey& key,
                         Analysis& analysis, std::string& error);

// The user's cache folder for soundtracks: .../Arvenko/Rivelle/soundtracks.
std::string defaultAnalysisCacheFolder();

struct CachedAnalysis
{
    Analysis analysis;
    bool fromCache = false;
    // What went wrong with the cache (a file not used, a folder that cannot be written): the
    // analysis went on without it.
    std::vector<std::string> problems;
};

// The analysis of `moviePath` from `cacheFolder` when it holds one for this very file (path,
// size and modification time), otherwise analysed and then stored there.
CachedAnalysis analyzeSoundtrackCached(const std::string& moviePath, const std::string& cacheFolder,
                                       const std::function<void(int)>& progress,
                                       const std::atomic<bool>& cancel);

} // namespace SoundSync
