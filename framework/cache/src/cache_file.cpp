/*
 * Builds and checks the keyed cache files laid out in ostra/cache_file.h. encodeCacheFile writes
 * the 56-byte header, the path and the items into one buffer. decodeCacheFile checks a buffer
 * field by field against a format and a key before it hands back a pointer to the items. Both run
 * the same FNV-1a 64 hash (Fnv) over the path and then the items, and cacheFileName runs it over
 * the key, so equal keys always give the same name.
 */
#include "ostra/cache_file.h"

#include <cstdio>
#include <cstring>

namespace Ostra {

namespace {

// Running FNV-1a 64: each byte is XORed in, then the hash is multiplied by the prime modulo 2^64.
// Adding pieces one after another gives the same value as hashing them joined.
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

} // namespace

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getLittleEndian(const std::uint8_t* data, int bytes)
{
    std::uint64_t value = 0;
    // Byte i is shifted left by 8*i, so the bytes 01 02 read as 2 bytes give 0x0201; bytes must be
    // at most 8.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    return value;
}

std::string cacheFileName(const CacheFormat& format, const CacheKey& key)
{
    Fnv hash;
    hash.add(key.path);
    hash.add('\n' + std::to_string(key.sizeBytes) + '\n' + std::to_string(key.modifiedMs));
    char name[24];
    // Always 16 hex digits with leading zeros, which fit the 24-byte buffer.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash.value()));
    return name + std::string(format.extension);
}

std::uint64_t maxCacheFileBytes(const CacheFormat& format)
{
    return CacheHeaderBytes + MaxCachePathBytes + format.maxItems * format.itemBytes;
}

std::vector<std::uint8_t> encodeCacheFile(const CacheFormat& format, const CacheKey& key,
                                          std::uint32_t kind, std::uint64_t itemCount,
                                          const std::vector<std::uint8_t>& items)
{
    // The checksum covers only the path and the items; the header's fields are compared with the
    // key one by one instead.
    Fnv checksum;
    checksum.add(key.path);
    checksum.add(items.data(), items.size());

    std::vector<std::uint8_t> out(format.magic, format.magic + sizeof format.magic);
    out.reserve(CacheHeaderBytes + key.path.size() + items.size());
    putLittleEndian(out, format.version, 4);
    putLittleEndian(out, format.variant, 4);
    putLittleEndian(out, key.sizeBytes, 8);
    // The time goes out as its two's-complement bits and the decoder casts them back to signed, so
    // times before 1970 survive the round trip.
    putLittleEndian(out, static_cast<std::uint64_t>(key.modifiedMs), 8);
    putLittleEndian(out, key.path.size(), 4);
    putLittleEndian(out, kind, 4);
    putLittleEndian(out, itemCount, 8);
    putLittleEndian(out, checksum.value(), 8);
    out.insert(out.end(), key.path.begin(), key.path.end());
    out.insert(out.end(), items.begin(), items.end());
    return out;
}

bool decodeCacheFile(const CacheFormat& format, const std::uint8_t* data, std::size_t size,
                     const CacheKey& key, CacheContents& contents, std::string& error)
{
    const auto fail = [&error](const std::string& why) {
        error = why;
        return false;
    };
    if (size < CacheHeaderBytes)
        return fail("shorter than its header");
    if (std::memcmp(data, format.magic, sizeof format.magic) != 0)
        return fail(std::string("not a ") + format.what + " cache file");
    if (getLittleEndian(data + 8, 4) != format.version ||
        getLittleEndian(data + 12, 4) != format.variant)
        return fail("another version");
    const std::uint64_t pathBytes = getLittleEndian(data + 32, 4);
    const std::uint64_t itemCount = getLittleEndian(data + 40, 8);
    // Both counts are bounded before they are multiplied and added, so the expected length below
    // cannot wrap.
    if (pathBytes > MaxCachePathBytes || itemCount > format.maxItems)
        return fail("sizes out of range");
    // Example: a 20-byte path and 3 items of 4 bytes need exactly 56 + 20 + 12 = 88 bytes; only
    // past this check may the path and items be read.
    if (size != CacheHeaderBytes + pathBytes + itemCount * format.itemBytes)
        return fail("truncated or too long");
    const std::uint8_t* path = data + CacheHeaderBytes;
    const std::uint8_t* items = path + pathBytes;
    if (getLittleEndian(data + 16, 8) != key.sizeBytes ||
        static_cast<std::int64_t>(getLittleEndian(data + 24, 8)) != key.modifiedMs ||
        pathBytes != key.path.size() || std::memcmp(path, key.path.data(), pathBytes) != 0)
        return fail("for another file or another version of it");
    Fnv checksum;
    checksum.add(path, pathBytes);
    checksum.add(items, itemCount * format.itemBytes);
    if (checksum.value() != getLittleEndian(data + 48, 8))
        return fail("checksum mismatch");
    contents.kind = static_cast<std::uint32_t>(getLittleEndian(data + 36, 4));
    contents.itemCount = itemCount;
    // Points into data, so the caller must keep that buffer alive while it uses the items.
    contents.items = items;
    return true;
}

} // namespace Ostra
