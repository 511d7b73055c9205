/*
 * Stores a soundtrack's features in a keyed cache file, reads them back, and puts a cache folder
 * in front of analyzeSoundtrack. Encoding writes the frame count and the envelope length, then the
 * fingerprints, loudness and envelope, as the file's items. Decoding lets Ostra check the file
 * against the key first, then checks the counts against the items' length and against each other
 * before it allocates anything. analyzeSoundtrackCached decodes a hit when there is one; otherwise
 * it analyses and writes Sound or NoSound results, and it records cache trouble as problems
 * instead of failing.
 */
#include "soundsync/analysis_cache.h"

#include "ostra/cache_folder.h"
#include "ostra/user_folders.h"

namespace SoundSync {

namespace {

constexpr std::uint32_t KindSound = 1;
constexpr std::uint32_t KindNoSound = 2;
constexpr std::size_t CountsBytes = 16;
constexpr std::size_t FrameBytes = 5; // fingerprint and loudness
// A day of sound at most, like MaxEnvelope below: a decoded file may claim no more, and the
// format's item limit is built from both.
constexpr std::uint64_t MaxFrames = MaxSamples / HopSamples + 1;
constexpr std::uint64_t MaxEnvelope = MaxSamples / EnvelopeSamples;

// The frames the extractor makes of `samples`.
std::uint64_t framesOf(std::uint64_t samples)
{
    // For example, 1023 samples give no frame, 1024 give 1 and 1152 give 2: a frame needs a whole
    // window, and each further frame needs one more hop.
    return samples < std::uint64_t(WindowSamples) ? 0 : (samples - WindowSamples) / HopSamples + 1;
}

} // namespace

// The last size is the largest items a day of sound makes: 16 count bytes, five bytes a frame and
// one byte an envelope millisecond.
const Ostra::CacheFormat AnalysisCacheFormat = {
    {'S', 'N', 'D', 'T', 'R', 'A', 'C', 'K'},          1,        FrameMs,     1,
    CountsBytes + MaxFrames* FrameBytes + MaxEnvelope, ".sound", "soundtrack"};

std::vector<std::uint8_t> encodeAnalysisCache(const Ostra::CacheKey& key, const Analysis& analysis)
{
    const Features& f = analysis.features;
    std::vector<std::uint8_t> items;
    // A Sound analysis always yields at least the 16 count bytes, so empty items can only mean it
    // was not Sound, and they are written as KindNoSound.
    if (analysis.status == Analysis::Status::Sound) {
        items.reserve(CountsBytes + f.frameCount() * FrameBytes + f.envelope.size());
        Ostra::putLittleEndian(items, f.frameCount(), 8);
        Ostra::putLittleEndian(items, f.envelope.size(), 8);
        // Fingerprints go first as 4 little-endian bytes each, then the raw loudness and envelope
        // bytes, in the same order decodeAnalysisCache reads them.
        for (std::uint32_t bits : f.bits)
            Ostra::putLittleEndian(items, bits, 4);
        items.insert(items.end(), f.loudness.begin(), f.loudness.end());
        items.insert(items.end(), f.envelope.begin(), f.envelope.end());
    }
    return Ostra::encodeCacheFile(AnalysisCacheFormat, key, items.empty() ? KindNoSound : KindSound,
                                  items.size(), items);
}

bool decodeAnalysisCache(const std::uint8_t* data, std::size_t size, const Ostra::CacheKey& key,
                         Analysis& analysis, std::string& error)
{
    Ostra::CacheContents contents;
    if (!Ostra::decodeCacheFile(AnalysisCacheFormat, data, size, key, contents, error))
        return false;
    const auto fail = [&error](const char* why) {
        error = why;
        return false;
    };
    // A NoSound file must carry no items, so that an accepted file encodes back to the same bytes.
    if (contents.kind == KindNoSound) {
        if (contents.itemCount != 0)
            return fail("sound in a file for a movie without sound");
        analysis = Analysis{};
        analysis.status = Analysis::Status::NoSound;
        return true;
    }
    if (contents.kind != KindSound)
        return fail("unknown kind");
    if (contents.itemCount < CountsBytes)
        return fail("no counts");
    const std::uint64_t frames = Ostra::getLittleEndian(contents.items, 8);
    const std::uint64_t envelope = Ostra::getLittleEndian(contents.items + 8, 8);
    // The items' length was checked against the file's; the counts are checked against it
    // (before anything is allocated) and against each other, as the matcher reads the envelope
    // where the frames say.
    if (frames > MaxFrames || envelope > MaxEnvelope ||
        contents.itemCount != CountsBytes + frames * FrameBytes + envelope)
        return fail("counts that disagree with the length");
    // The envelope covers envelope * 8 samples plus up to 7 that made no whole millisecond, so
    // frames must be those of some length in that range. For example, an envelope of 1000 gives
    // 8000..8007 samples, which allows exactly 55 frames.
    if (frames < framesOf(envelope * EnvelopeSamples) ||
        frames > framesOf(envelope * EnvelopeSamples + EnvelopeSamples - 1))
        return fail("frames that disagree with the envelope");
    Features f;
    const std::uint8_t* at = contents.items + CountsBytes;
    // This runs only after the counts passed, so what is allocated is bounded by the bytes the
    // file holds.
    f.bits.resize(frames);
    for (std::uint32_t& bits : f.bits) {
        bits = static_cast<std::uint32_t>(Ostra::getLittleEndian(at, 4));
        at += 4;
    }
    f.loudness.assign(at, at + frames);
    at += frames;
    f.envelope.assign(at, at + envelope);
    // Starting from a fresh Analysis clears any error or features left from an earlier use of the
    // caller's object.
    analysis = Analysis{};
    analysis.status = Analysis::Status::Sound;
    analysis.features = std::move(f);
    return true;
}

std::string defaultAnalysisCacheFolder()
{
    return Ostra::userCacheFolder() + "/Arvenko/Rivelle/soundtracks";
}

CachedAnalysis analyzeSoundtrackCached(const std::string& moviePath, const std::string& cacheFolder,
                                       const std::function<void(int)>& progress,
                                       const std::atomic<bool>& cancel)
{
    CachedAnalysis result;
    const Ostra::CacheFolder cache(cacheFolder, AnalysisCacheFormat, AnalysisCacheLimitBytes);
    Ostra::CacheKey key;
    // A movie that yields no key is analysed with no cache read or write at all.
    const bool keyed = Ostra::cacheKeyOf(moviePath, key);
    if (keyed) {
        std::vector<std::uint8_t> bytes;
        std::string why;
        // A failed read or decode leaves its reason in why; only a non-empty reason becomes a
        // problem.
        if (cache.read(key, bytes, why) &&
            decodeAnalysisCache(bytes.data(), bytes.size(), key, result.analysis, why)) {
            cache.touch(key);
            result.fromCache = true;
            return result;
        }
        if (!why.empty())
            result.problems.push_back("the cache file " + cache.filePath(key) + " is not used (" +
                                      why + "); analysing again");
    }
    result.analysis = analyzeSoundtrack(moviePath, progress, cancel);
    const Analysis::Status status = result.analysis.status;
    std::string why;
    // Only Sound and NoSound are stored, so an analysis with any other status is tried again on
    // the next call.
    if (keyed && (status == Analysis::Status::Sound || status == Analysis::Status::NoSound) &&
        !cache.write(key, encodeAnalysisCache(key, result.analysis), why))
        result.problems.push_back("cannot write the cache file " + cache.filePath(key) + " (" +
                                  why + "); going on without it");
    return result;
}

} // namespace SoundSync
