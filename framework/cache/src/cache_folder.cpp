/*
 * Keeps one folder of cache files of one format within a byte limit. filePath joins the folder
 * with cacheFileName, so read, touch and write of one key all reach the same file. A file's
 * modification time serves as its last use: touch and write move it forward. trim runs after every
 * successful write and removes the files with the oldest times once the folder is past the limit.
 */
#include "ostra/cache_folder.h"

#include "ostra/file_ops.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Ostra {

CacheFolder::CacheFolder(std::string folder, const CacheFormat& format, std::uint64_t limitBytes)
    : m_folder(std::move(folder)), m_format(format), m_limitBytes(limitBytes)
{
}

std::string CacheFolder::filePath(const CacheKey& key) const
{
    return m_folder + '/' + cacheFileName(m_format, key);
}

bool CacheFolder::read(const CacheKey& key, std::vector<std::uint8_t>& bytes,
                       std::string& error) const
{
    const std::string path = filePath(key);
    std::error_code failed;
    // A missing file is the ordinary miss and leaves error untouched; the error_code keeps the
    // check from throwing.
    if (!fs::exists(fs::u8path(path), failed))
        return false;
    std::FILE* file = openRegularFile(path, error);
    if (!file)
        return false;
    const std::int64_t size = openFileSize(file);
    bool ok = false;
    if (size < 0) {
        error = "its size is unknown";
    } else if (std::uint64_t(size) > maxCacheFileBytes(m_format)) {
        error = "longer than any " + std::string(m_format.what) + " cache file";
    } else {
        bytes.resize(std::size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (!ok)
            error = "cannot be read";
    }
    std::fclose(file);
    return ok;
}

void CacheFolder::touch(const CacheKey& key) const
{
    std::error_code ignored;
    // Failures are ignored; an untouched file keeps its old time and is only trimmed sooner.
    fs::last_write_time(fs::u8path(filePath(key)), fs::file_time_type::clock::now(), ignored);
}

bool CacheFolder::write(const CacheKey& key, const std::vector<std::uint8_t>& bytes,
                        std::string& error) const
{
    std::error_code failed;
    fs::create_directories(fs::u8path(m_folder), failed);
    if (failed) {
        error = failed.message();
        return false;
    }
    const std::string path = filePath(key);
    const bool written = saveFileSafely(
        path,
        [&bytes](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        error);
    // Trimming follows only a complete save and is given the new file's path so that file stays.
    if (written)
        trim(path);
    return written;
}

// Removes the files used longest ago until the folder holds at most the limit; the one just
// written always stays.
void CacheFolder::trim(const std::string& keep) const
{
    struct File
    {
        fs::path path;
        fs::file_time_type usedAt;
        std::uintmax_t bytes;
    };
    std::vector<File> files;
    std::uint64_t total = 0;
    std::error_code failed;
    const fs::path kept = fs::u8path(keep);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(m_folder), failed)) {
        std::error_code unreadable;
        if (entry.path().extension() != m_format.extension || !entry.is_regular_file(unreadable))
            continue;
        File file{entry.path(), entry.last_write_time(unreadable), entry.file_size(unreadable)};
        if (unreadable)
            continue;
        // The kept file counts toward the total first, so the older files must fit in what it
        // leaves.
        if (file.path == kept)
            total += file.bytes;
        else
            files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.usedAt > b.usedAt; });
    for (const File& file : files) {
        total += file.bytes;
        // Example: with limit 100, a kept file of 40 and others of 30 bytes, newest first, the
        // totals run 70, 100, 130. The third file goes, and because removed files still add to the
        // total, every older file goes too.
        if (total > m_limitBytes)
            fs::remove(file.path, failed);
    }
}

bool cacheKeyOf(const std::string& path, CacheKey& key)
{
    std::error_code failed;
    const fs::path absolute = fs::absolute(fs::u8path(path), failed);
    if (failed || !fileSizeAndTime(path, key.sizeBytes, key.modifiedMs))
        return false;
    // Normalising makes spellings such as a/./b and a/b share a key, and so a file name.
    key.path = absolute.lexically_normal().u8string();
    return true;
}

} // namespace Ostra
