/*
 * Reads the movie length that an MP4 buffer states. findBox walks a run of boxes and is called
 * twice: first over the whole buffer for "moov", then over that box's payload for "mvhd".
 * mp4LengthMs reads the timescale and duration at offsets that depend on the header's version,
 * then converts them to milliseconds.
 */
#include "mp4_length.h"

#include <cstring>

namespace {

// Reads most significant byte first, so the bytes 0x01 0x02 give 258.
std::uint64_t readBigEndian(const std::uint8_t* data, std::size_t bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = (value << 8) | data[i];
    return value;
}

// The payload of the first box of `type` among the boxes in [data, data + size); null if none.
const std::uint8_t* findBox(const std::uint8_t* data, std::size_t size, const char* type,
                            std::size_t& payloadSize)
{
    std::size_t offset = 0;
    // Never underflows, because offset grows only by a boxSize already checked against size -
    // offset.
    while (size - offset >= 8) {
        std::uint64_t boxSize = readBigEndian(data + offset, 4);
        std::size_t header = 8;
        if (boxSize == 1) { // 64-bit size follows the type
            if (size - offset < 16)
                return nullptr;
            boxSize = readBigEndian(data + offset + 8, 8);
            header = 16;
        } else if (boxSize == 0) { // up to the end
            boxSize = size - offset;
        }
        // Stops at a box shorter than its own header or reaching past the buffer.
        if (boxSize < header || boxSize > size - offset)
            return nullptr;
        if (std::memcmp(data + offset + 4, type, 4) == 0) {
            payloadSize = static_cast<std::size_t>(boxSize) - header;
            return data + offset + header;
        }
        offset += static_cast<std::size_t>(boxSize);
    }
    return nullptr;
}

} // namespace

std::int64_t mp4LengthMs(const std::uint8_t* data, std::size_t size)
{
    std::size_t moovSize = 0;
    const std::uint8_t* moov = data ? findBox(data, size, "moov", moovSize) : nullptr;
    std::size_t mvhdSize = 0;
    const std::uint8_t* mvhd = moov ? findBox(moov, moovSize, "mvhd", mvhdSize) : nullptr;
    if (!mvhd || mvhdSize < 4)
        return -1;
    // Version 1 has 64-bit times and duration, version 0 32-bit ones.
    const bool wide = mvhd[0] == 1;
    const std::size_t timesBytes = wide ? 16 : 8;
    const std::size_t durationBytes = wide ? 8 : 4;
    // Version 0 needs 4 + 8 + 4 + 4 = 20 payload bytes.
    if (mvhdSize < 4 + timesBytes + 4 + durationBytes)
        return -1;
    const std::uint64_t timescale = readBigEndian(mvhd + 4 + timesBytes, 4);
    const std::uint64_t duration = readBigEndian(mvhd + 4 + timesBytes + 4, durationBytes);
    // A duration cap of 2^52 keeps duration * 1000 below 2^62. A timescale of 600 with a duration
    // of 1800 gives 3000 ms.
    if (timescale == 0 || duration > (std::uint64_t(1) << 52))
        return -1;
    return static_cast<std::int64_t>(duration * 1000 / timescale);
}
