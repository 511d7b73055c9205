/*
 * Reads a whole file into memory while keeping its handle open, so the bytes match the file a
 * caller later loads through that handle. open resets all state, asks the platform's openRegular
 * for the size, then readAll fills m_bytes through readAt. On any failure both the bytes and the
 * handle are dropped.
 */
#include "ostra/module_file.h"

namespace Ostra {

ModuleFile::~ModuleFile()
{
    close();
}

ModuleFile::Status ModuleFile::open(const std::string& path, std::int64_t maxBytes)
{
    close();
    m_bytes.clear();
    m_path = path;
    m_systemError = 0;
    std::int64_t sizeBytes = 0;
    Status status = openRegular(sizeBytes);
    if (status == Status::Ok)
        status = readAll(sizeBytes, maxBytes);
    if (status != Status::Ok) {
        m_bytes.clear();
        close();
    }
    return status;
}

ModuleFile::Status ModuleFile::readAll(std::int64_t sizeBytes, std::int64_t maxBytes)
{
    if (sizeBytes > maxBytes)
        return Status::TooLarge;
    // One byte more than the size: a file that grows while it is read is refused as too large.
    m_bytes.resize(static_cast<std::size_t>(sizeBytes) + 1);
    std::size_t got = 0;
    while (got < m_bytes.size()) {
        const std::int64_t n = readAt(m_bytes.data() + got, m_bytes.size() - got, got);
        if (n < 0)
            return Status::Failed;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Example: a 100-byte file gets a 101-byte buffer; reading all 101 bytes means the file grew,
    // giving TooLarge, while reading only 90 means it shrank, and the buffer is cut to 90.
    if (got > static_cast<std::size_t>(sizeBytes))
        return Status::TooLarge;
    m_bytes.resize(got);
    return Status::Ok;
}

ModuleFile::Status ModuleFile::readWhole(const std::string& path, std::int64_t maxBytes,
                                         std::vector<std::uint8_t>& bytes, int& systemError)
{
    ModuleFile file;
    const Status status = file.open(path, maxBytes);
    systemError = file.systemError();
    bytes = std::move(file.m_bytes);
    return status;
}

} // namespace Ostra
