// The cache file: what is written is read back exactly, and nothing else is taken: another
// movie's or another version's file, a truncated or damaged one.
#include "waveform/cache_format.h"

#include <gtest/gtest.h>

using namespace Waveform;

namespace {

// The path contains a space, and the modification time needs more than 32 bits.
CacheKey movieKey()
{
    return {"/films/one evening.mp4", 123456789ull, 1700000000123};
}

// 1000 distinct buckets with low -i*30 (down to -29970) and high i*7, so low ≤ high holds
// everywhere and a misplaced bucket would show up.
CacheEntry soundEntry()
{
    std::vector<Peak> buckets;
    for (int i = 0; i < 1000; ++i)
        buckets.push_back({static_cast<std::int16_t>(-i * 30), static_cast<std::int16_t>(i * 7)});
    return {CacheKind::Sound, Envelope(std::move(buckets))};
}

// Discards the reason; only acceptance matters to the callers.
bool decode(const std::vector<std::uint8_t>& bytes, const CacheKey& key, CacheEntry& entry)
{
    std::string why;
    return decodeCache(bytes.data(), bytes.size(), key, entry, why);
}

} // namespace

TEST(WaveformCache, ARoundTripGivesTheSameEnvelopeAndKind)
{
    // Covers both kinds; the no-sound entry carries an empty envelope.
    for (const CacheEntry& written : {soundEntry(), CacheEntry{CacheKind::NoSound, Envelope()}}) {
        const std::vector<std::uint8_t> bytes = encodeCache(movieKey(), written);
        CacheEntry read;
        ASSERT_TRUE(decode(bytes, movieKey(), read));
        EXPECT_EQ(read.kind, written.kind);
        EXPECT_EQ(read.envelope.buckets(), written.envelope.buckets());
    }
}

TEST(WaveformCache, AFileForAnotherMovieOrAnotherVersionOfItIsNotTaken)
{
    const std::vector<std::uint8_t> bytes = encodeCache(movieKey(), soundEntry());
    CacheKey otherPath = movieKey();
    otherPath.path += "x";
    CacheKey otherSize = movieKey();
    otherSize.sizeBytes += 1;
    CacheKey otherTime = movieKey();
    otherTime.modifiedMs -= 1;
    // Each key differs from the written one in a single field, and each must be rejected and must
    // map to a different file name.
    for (const CacheKey& key : {otherPath, otherSize, otherTime}) {
        CacheEntry read;
        EXPECT_FALSE(decode(bytes, key, read)) << key.path;
        EXPECT_NE(cacheFileName(key), cacheFileName(movieKey())) << key.path;
    }
}

TEST(WaveformCache, TruncatedExtendedOrDamagedFilesAreRejected)
{
    const std::vector<std::uint8_t> good = encodeCache(movieKey(), soundEntry());
    CacheEntry read;
    std::string why;
    // Every length short of the whole file, and one byte more.
    for (std::size_t size = 0; size < good.size(); ++size)
        ASSERT_FALSE(decodeCache(good.data(), size, movieKey(), read, why)) << size;
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decode(longer, movieKey(), read));
    // One flipped bit anywhere: in the header, the path or a bucket.
    for (std::size_t at : {std::size_t(0), std::size_t(9), std::size_t(37), std::size_t(44),
                           std::size_t(50), std::size_t(60), good.size() / 2, good.size() - 1}) {
        std::vector<std::uint8_t> damaged = good;
        damaged[at] ^= 0x10;
        // Cleared so that each flip must produce its own reason.
        why.clear();
        EXPECT_FALSE(decodeCache(damaged.data(), damaged.size(), movieKey(), read, why)) << at;
        EXPECT_FALSE(why.empty()) << at;
    }
}
