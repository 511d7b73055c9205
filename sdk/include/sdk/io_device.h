#pragma once
// Byte-stream devices that tracks and storages serialise through.
#include <cstdint>

namespace SDK {

class IIDevice
{
public:
    virtual ~IIDevice() = default;
    // Reads exactly 4 bytes, little-endian. False when they are not all there.
    virtual bool readUInt32(std::uint32_t& value) = 0;
    // Reads exactly byteCount bytes into buffer. False when they are not all there.
    virtual bool readBytes(void* buffer, std::int64_t byteCount) = 0;
    // Bytes left before the end of the input, or -1 when the device cannot tell. Readers use
    // it to refuse counts that the input cannot possibly hold before allocating for them.
    virtual std::int64_t bytesRemaining() const { return -1; }
};

class IODevice
{
public:
    virtual ~IODevice() = default;
    virtual bool writeUInt32(std::uint32_t value) = 0; // 4 bytes, little-endian
    virtual bool writeBytes(const void* buffer, std::int64_t byteCount) = 0;
};

} // namespace SDK
