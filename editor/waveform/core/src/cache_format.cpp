/*
 * Maps an Envelope to and from the shared keyed cache-file format. CacheFileFormat fixes the
 * magic, version, bucket length, four bytes an item, the MaxBuckets limit, the ".wave" extension
 * and a name. encodeCache packs each Peak as two little-endian 16-bit values and passes them to
 * Ostra with the kind. decodeCache lets Ostra check the header and key, then checks the kind and
 * every bucket itself before filling the entry.
 */
#include "waveform/cache_format.h"

namespace Waveform {

namespace {

// Two 16-bit values a bucket: low, then high.
constexpr std::size_t BucketBytes = 4;

} // namespace

const Ostra::CacheFormat CacheFileFormat = {{'W', 'A', 'V', 'E', 'L', 'A', 'N', 'E'},
                                            1,
                                            BucketMs,
                                            BucketBytes,
                                            MaxBuckets,
                                            ".wave",
                                            "waveform"};

std::string cacheFileName(const CacheKey& key)
{
    return Ostra::cacheFileName(CacheFileFormat, key);
}

std::vector<std::uint8_t> encodeCache(const CacheKey& key, const CacheEntry& entry)
{
    const std::vector<Peak>& buckets = entry.envelope.buckets();
    std::vector<std::uint8_t> items;
    items.reserve(buckets.size() * BucketBytes);
    for (const Peak& p : buckets) {
        // The unsigned cast keeps the two's-complement bits, so -1 is written as 65535 and the
        // int16 cast in decodeCache turns it back into -1.
        Ostra::putLittleEndian(items, static_cast<std::uint16_t>(p.low), 2);
        Ostra::putLittleEndian(items, static_cast<std::uint16_t>(p.high), 2);
    }
    return Ostra::encodeCacheFile(CacheFileFormat, key, static_cast<std::uint32_t>(entry.kind),
                                  buckets.size(), items);
}

bool decodeCache(const std::uint8_t* data, std::size_t size, const CacheKey& key, CacheEntry& entry,
                 std::string& error)
{
    Ostra::CacheContents contents;
    // Ostra has already written the reason into `error` here.
    if (!Ostra::decodeCacheFile(CacheFileFormat, data, size, key, contents, error))
        return false;
    const auto fail = [&error](const char* why) {
        error = why;
        return false;
    };
    if (contents.kind != static_cast<std::uint32_t>(CacheKind::Sound) &&
        contents.kind != static_cast<std::uint32_t>(CacheKind::NoSound))
        return fail("unknown kind");
    // A no-sound entry must carry zero buckets.
    if (contents.kind == static_cast<std::uint32_t>(CacheKind::NoSound) && contents.itemCount != 0)
        return fail("sound in a file for a movie without sound");
    std::vector<Peak> buckets(contents.itemCount);
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const std::uint8_t* item = contents.items + i * BucketBytes;
        buckets[i].low = static_cast<std::int16_t>(Ostra::getLittleEndian(item, 2));
        buckets[i].high = static_cast<std::int16_t>(Ostra::getLittleEndian(item + 2, 2));
        // A bucket whose low is above its high is rejected, and the whole file with it.
        if (buckets[i].low > buckets[i].high)
            return fail("a bucket whose lowest sample is above its highest");
    }
    // `entry` is written only after every check has passed, so a failed decode leaves it
    // untouched.
    entry.kind = static_cast<CacheKind>(contents.kind);
    entry.envelope = Envelope(std::move(buckets));
    return true;
}

} // namespace Waveform
