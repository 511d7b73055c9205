#pragma once
// A module file opened once, for a host that checks a module before running it: the bytes it
// reads are the bytes of the file that PlayerModule::resolveFactory then loads, through the same
// open file. Renaming another file into place after the check changes nothing.
#include <cstdint>
#include <string>
#include <vector>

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
    // errno of the last failed open (0 for NotRegular and TooLarge).
    int systemError() const { return m_systemError; }
    bool isOpen() const { return m_handle >= 0; }

    // Reads a small file whole (a signature beside a module) with the same refusals; the file
    // is closed again.
    static Status readWhole(const std::string& path, std::int64_t maxBytes,
                            std::vector<std::uint8_t>& bytes, int& systemError);

private:
    friend class PlayerModule;
    void close();
    // Hands the open file over to a loaded module, which keeps it for the life of the process.
    std::int64_t takeHandle();

    std::string m_path;
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_handle = -1;
    int m_systemError = 0;
};
