#include "sdk/native_device.h"

#include "ostra/file_ops.h"

#include <algorithm>
#include <cstring>

// The native format is little-endian, which is this machine's byte order; the raw sample
// arrays are written and read as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "native motion paths are little-endian");

namespace SDK {

NativeIDevice::NativeIDevice(const std::string& path)
{
    m_file = Ostra::openRegularFile(path, m_openError);
    m_remaining = m_file ? std::max<std::int64_t>(0, Ostra::openFileSize(m_file)) : 0;
}

NativeIDevice::NativeIDevice(std::FILE* file) : m_file(file)
{
    m_remaining = m_file ? std::max<std::int64_t>(0, Ostra::openFileSize(m_file)) : 0;
}

NativeIDevice::~NativeIDevice()
{
    if (m_file)
        std::fclose(m_file);
}

bool NativeIDevice::readUInt32(std::uint32_t& value)
{
    unsigned char bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

bool NativeIDevice::readBytes(void* buffer, std::int64_t byteCount)
{
    if (!m_file || byteCount < 0)
        return false;
    // A track's samples come in one read of up to a gigabyte: read in pieces, so that a cancel
    // is noticed between them.
    constexpr std::int64_t PieceBytes = std::int64_t{8} << 20;
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::int64_t done = 0; done < byteCount;) {
        const auto piece = static_cast<std::size_t>(std::min(PieceBytes, byteCount - done));
        const std::size_t got =
            isCancelled(m_cancel) ? 0 : std::fread(out + done, 1, piece, m_file);
        m_remaining =
            got >= static_cast<std::size_t>(m_remaining) ? 0 : m_remaining - std::int64_t(got);
        if (got != piece) {
            // Once short, always short: the stream stays failed like an input stream would.
            std::fclose(m_file);
            m_file = nullptr;
            return false;
        }
        done += std::int64_t(got);
    }
    return true;
}

std::int64_t NativeIDevice::bytesRemaining() const
{
    return m_file ? m_remaining : 0;
}

NativeODevice::NativeODevice(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}

NativeODevice::NativeODevice(std::FILE* file) : m_file(file), m_owned(false) {}

NativeODevice::~NativeODevice()
{
    close();
}

bool NativeODevice::writeUInt32(std::uint32_t value)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return writeBytes(bytes, 4);
}

bool NativeODevice::writeBytes(const void* buffer, std::int64_t byteCount)
{
    if (!m_file || m_failed || byteCount < 0)
        return false;
    if (byteCount > 0 && std::fwrite(buffer, 1, static_cast<std::size_t>(byteCount), m_file) !=
                             static_cast<std::size_t>(byteCount))
        m_failed = true;
    return !m_failed;
}

bool NativeODevice::flushToDisk()
{
    if (!m_file || m_failed)
        return false;
    if (!Ostra::syncFileToDisk(m_file))
        m_failed = true;
    return !m_failed;
}

bool NativeODevice::close()
{
    if (!m_file)
        return !m_failed;
    if ((m_owned ? std::fclose(m_file) : std::fflush(m_file)) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

} // namespace SDK
