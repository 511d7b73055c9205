#pragma once
// A folder of keyed cache files (ostra/cache_file.h) that keeps the files used last within a
// limit. No Qt: the Editor's waveform lane and the sound follower both keep theirs this way.
#include "ostra/cache_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostra {

class CacheFolder
{
public:
    // Files of `format` in `folder` (made when first written); past `limitBytes` the files used
    // longest ago go.
    CacheFolder(std::string folder, const CacheFormat& format, std::uint64_t limitBytes);

    const std::string& folder() const { return m_folder; }
    std::string filePath(const CacheKey& key) const;

    // The bytes of the key's file when there is one (no longer than any file of the format
    // can be); false otherwise, with the reason in `error` when a file was there.
    bool read(const CacheKey& key, std::vector<std::uint8_t>& bytes, std::string& error) const;
    // Marks the key's file as just used (the trimming keeps it longest).
    void touch(const CacheKey& key) const;
    // Writes the key's file in one step (never half a file) and trims the folder; false with the
    // reason when the folder or file cannot be written.
    bool write(const CacheKey& key, const std::vector<std::uint8_t>& bytes,
               std::string& error) const;

private:
    void trim(const std::string& keep) const;

    std::string m_folder;
    CacheFormat m_format;
    std::uint64_t m_limitBytes;
};

// The key of the file at `path` (made absolute); false when there is no such file.
bool cacheKeyOf(const std::string& path, CacheKey& key);

} // namespace Ostra
