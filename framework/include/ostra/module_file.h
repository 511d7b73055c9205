#pragma once
// A module file opened once, for a host that checks a module before running it: the bytes it
// reads are the bytes of the file the dynamic loader then loads through loadPath(), the same
// open file. Renaming another file into place after the check changes nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace Ostra {

class ModuleFile
{
public:
    enum class Status
    {
        Ok,
        Missing,    // no such file
        NotRegular, // a FIFO, device or folder: refused without waiting for it
        TooLarge,   // more than the caller's limit
        Failed,     // any other system failure (systemError() says which)
    };

    ModuleFile() = default;
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Opens `path` for reading without ever blocking on the open and reads all of it (at most
    // maxBytes). Any file this object held before is closed. The file stays open for loading.
    Status open(const std::string& path, std::int64_t maxBytes);

    const std::string& path() const { return m_path; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    void releaseBytes() { std::vector<std::uint8_t>().swap(m_bytes); }
    // The system's code of the last failed open (errno, or GetLastError on Windows; 0 for
    // NotRegular and TooLarge).
    int systemError() const { return m_systemError; }
    bool isOpen() const { return m_handle != InvalidHandle; }

    // The name the dynamic loader is to open so that it loads this open file, whatever the path
    // names now. Empty when the file is not open.
    std::string loadPath() const;
    // Leaves the open file to a module loaded from it, for the life of the process: the loader
    // tells libraries apart by the name they were loaded under, so that name must never be
    // reused for another file.
    void keepOpenForLoadedModule() { m_handle = InvalidHandle; }

    // Reads a small file whole (a signature beside a module) with the same refusals; the file
    // is closed again.
    static Status readWhole(const std::string& path, std::int64_t maxBytes,
                            std::vector<std::uint8_t>& bytes, int& systemError);

private:
    static constexpr std::intptr_t InvalidHandle = -1;

    Status readAll(std::int64_t sizeBytes, std::int64_t maxBytes);
    // Operating-system side: open a regular file without waiting, read at an offset (bytes read,
    // 0 at the end, -1 on failure), close.
    Status openRegular(std::int64_t& sizeBytes);
    std::int64_t readAt(std::uint8_t* into, std::size_t bytes, std::size_t offset);
    void close();

    std::string m_path;
    std::vector<std::uint8_t> m_bytes;
    std::intptr_t m_handle = InvalidHandle;
    int m_systemError = 0;
};

} // namespace Ostra
