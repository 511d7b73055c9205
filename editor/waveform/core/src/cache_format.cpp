#include "waveform/cache_format.h"

#include <cstdio>
#include <cstring>

namespace Waveform {

namespace {

constexpr char Magic[8] = {'W', 'A', 'V', 'E', 'L', 'A', 'N', 'E'};
constexpr std::uint32_t Version = 1;
constexpr std::size_t HeaderBytes = 56;
constexpr std::size_t MaxPathBytes = 64 * 1024;
constexpr std::size_t BucketBytes = 4;

class Fnv
{
public:
    void add(const std::uint8_t* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            m_hash ^= data[i];
            m_hash *= 0x100000001b3ull;
        }
    }
    void add(const std::string& text)
    {
        add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get(const std::uint8_t* data, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    return value;
}

} // namespace

std::string cacheFileName(const CacheKey& key)
{
    Fnv hash;
    hash.add(key.path);
    const std::string rest =
        '\n' + std::to_string(key.sizeBytes) + '\n' + std::to_string(key.modifiedMs);
    hash.add(rest);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.wave", static_cast<unsigned long long>(hash.value()));
    return name;
}

std::vector<std::uint8_t> encodeCache(const CacheKey& key, const CacheEntry& entry)
{
    const std::vector<Peak>& buckets = entry.envelope.buckets();
    std::vector<std::uint8_t> payload;
    payload.reserve(buckets.size() * BucketBytes);
    for (const Peak& p : buckets) {
        put(payload, static_cast<std::uint16_t>(p.low), 2);
        put(payload, static_cast<std::uint16_t>(p.high), 2);
    }
    Fnv checksum;
    checksum.add(key.path);
    checksum.add(payload.data(), payload.size());

    std::vector<std::uint8_t> out(Magic, Magic + sizeof Magic);
    out.reserve(HeaderBytes + key.path.size() + payload.size());
    put(out, Version, 4);
    put(out, BucketMs, 4);
    put(out, key.sizeBytes, 8);
    put(out, static_cast<std::uint64_t>(key.modifiedMs), 8);
    put(out, key.path.size(), 4);
    put(out, static_cast<std::uint32_t>(entry.kind), 4);
    put(out, buckets.size(), 8);
    put(out, checksum.value(), 8);
    out.insert(out.end(), key.path.begin(), key.path.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

bool decodeCache(const std::uint8_t* data, std::size_t size, const CacheKey& key, CacheEntry& entry,
                 std::string& error)
{
    const auto fail = [&error](const char* why) {
        error = why;
        return false;
    };
    if (size < HeaderBytes)
        return fail("shorter than its header");
    if (std::memcmp(data, Magic, sizeof Magic) != 0)
        return fail("not a waveform cache file");
    if (get(data + 8, 4) != Version || get(data + 12, 4) != static_cast<std::uint64_t>(BucketMs))
        return fail("another version");
    const std::uint64_t pathBytes = get(data + 32, 4);
    const std::uint64_t kind = get(data + 36, 4);
    const std::uint64_t bucketCount = get(data + 40, 8);
    if (pathBytes > MaxPathBytes || bucketCount > MaxBuckets)
        return fail("sizes out of range");
    if (kind != static_cast<std::uint32_t>(CacheKind::Sound) &&
        kind != static_cast<std::uint32_t>(CacheKind::NoSound))
        return fail("unknown kind");
    if (kind == static_cast<std::uint32_t>(CacheKind::NoSound) && bucketCount != 0)
        return fail("sound in a file for a movie without sound");
    if (size != HeaderBytes + pathBytes + bucketCount * BucketBytes)
        return fail("truncated or too long");
    const std::uint8_t* path = data + HeaderBytes;
    const std::uint8_t* payload = path + pathBytes;
    if (get(data + 16, 8) != key.sizeBytes ||
        static_cast<std::int64_t>(get(data + 24, 8)) != key.modifiedMs ||
        pathBytes != key.path.size() || std::memcmp(path, key.path.data(), pathBytes) != 0)
        return fail("for another movie or another version of it");
    Fnv checksum;
    checksum.add(path, pathBytes);
    checksum.add(payload, bucketCount * BucketBytes);
    if (checksum.value() != get(data + 48, 8))
        return fail("checksum mismatch");
    std::vector<Peak> buckets(bucketCount);
    for (std::size_t i = 0; i < bucketCount; ++i) {
        buckets[i].low = static_cast<std::int16_t>(get(payload + i * BucketBytes, 2));
        buckets[i].high = static_cast<std::int16_t>(get(payload + i * BucketBytes + 2, 2));
        if (buckets[i].low > buckets[i].high)
            return fail("a bucket whose lowest sample is above its highest");
    }
    entry.kind = static_cast<CacheKind>(kind);
    entry.envelope = Envelope(std::move(buckets));
    return true;
}

} // namespace Waveform
