// Soundtrack cache files of any content: decoding never crashes or allocates beyond what the
// file holds, and what it accepts is features the matcher can read (a loudness per frame, an
// envelope as long as the frames' sound) that encode back to the same bytes.
#include "soundsync/analysis_cache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The key the file is checked against is the one its own header names, so inputs can reach
// past the key check; a few inputs use a fixed key instead.
Ostra::CacheKey keyOf(const std::uint8_t* data, std::size_t size)
{
    Ostra::CacheKey key{"/movie.mp4", 1000, 2000};
    if (size >= Ostra::CacheHeaderBytes && data[size - 1] % 8 != 0) {
        key.sizeBytes = Ostra::getLittleEndian(data + 16, 8);
        key.modifiedMs = static_cast<std::int64_t>(Ostra::getLittleEndian(data + 24, 8));
        const std::uint64_t pathBytes = Ostra::getLittleEndian(data + 32, 4);
        if (pathBytes <= size - Ostra::CacheHeaderBytes)
            key.path.assign(reinterpret_cast<const char*>(data + Ostra::CacheHeaderBytes),
                            pathBytes);
    }
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace SoundSync;
    const Ostra::CacheKey key = keyOf(data, size);
    Analysis analysis;
    std::string why;
    if (!decodeAnalysisCache(data, size, key, analysis, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    const Features& f = analysis.features;
    const std::size_t frames = f.frameCount();
    if (f.loudness.size() != frames)
        std::abort();
    // Each frame's window lies within the sound the envelope covers.
    if (frames > 0 &&
        (frames - 1) * HopSamples + WindowSamples > (f.envelope.size() + 1) * EnvelopeSamples)
        std::abort();
    const std::vector<std::uint8_t> again = encodeAnalysisCache(key, analysis);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
