// Waveform cache files of any content: decoding never crashes or allocates beyond what the
// file holds, and what it accepts is a well-formed envelope that encodes back to the same bytes.
#include "waveform/cache_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The key the file is checked against is the one its own header names, so inputs can reach
// past the key check; a few inputs use a fixed key instead.
Waveform::CacheKey keyOf(const std::uint8_t* data, std::size_t size)
{
    Waveform::CacheKey key{"/movie.mp4", 1000, 2000};
    if (size >= 56 && data[size - 1] % 8 != 0) {
        std::uint64_t fields[2] = {};
        std::memcpy(fields, data + 16, sizeof fields);
        std::uint32_t pathBytes = 0;
        std::memcpy(&pathBytes, data + 32, sizeof pathBytes);
        key.sizeBytes = fields[0];
        key.modifiedMs = static_cast<std::int64_t>(fields[1]);
        if (pathBytes <= size - 56)
            key.path.assign(reinterpret_cast<const char*>(data + 56), pathBytes);
    }
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Waveform::CacheKey key = keyOf(data, size);
    Waveform::CacheEntry entry;
    std::string why;
    if (!Waveform::decodeCache(data, size, key, entry, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    for (const Waveform::Peak& p : entry.envelope.buckets()) {
        if (p.low > p.high)
            std::abort();
    }
    const std::vector<std::uint8_t> again = Waveform::encodeCache(key, entry);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
