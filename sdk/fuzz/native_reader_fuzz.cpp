// Feeds arbitrary bytes to the native motion path reader, as a file of known size and as a
// stream of unknown size (first input byte decides).
#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Serves the fuzz input as a read-only device; when sizeKnown is false it reports -1 for the bytes
// left, so the reader's path for streams of unknown length is exercised too.
class BufferDevice : public SDK::IIDevice
{
public:
    BufferDevice(const std::uint8_t* data, std::size_t size, bool sizeKnown)
        : m_data(data), m_size(size), m_sizeKnown(sizeKnown)
    {
    }
    bool readUInt32(std::uint32_t& value) override
    {
        std::uint8_t b[4];
        if (!readBytes(b, 4))
            return false;
        // The top byte is widened before its shift so that a value above 127 cannot overflow int.
        value = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
        return true;
    }
    bool readBytes(void* buffer, std::int64_t count) override
    {
        // m_pos never passes m_size, so m_size - m_pos cannot wrap; a negative count is refused
        // before the unsigned comparison.
        if (count < 0 || static_cast<std::uint64_t>(count) > m_size - m_pos)
            return false;
        std::memcpy(buffer, m_data + m_pos, static_cast<std::size_t>(count));
        m_pos += static_cast<std::size_t>(count);
        return true;
    }
    std::int64_t bytesRemaining() const override
    {
        return m_sizeKnown ? static_cast<std::int64_t>(m_size - m_pos) : -1;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_sizeKnown;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    auto storage = SDK::createBareTrackStorage();
    // The first byte only picks the mode (even: size known, odd: unknown) and is not part of the
    // file.
    BufferDevice device(data + 1, size - 1, (data[0] & 1) == 0);
    if (SDK::readNativeMotionPath(*storage, device)) {
        SDK::TelemetryRecord record{};
        // On success the last sample's telemetry is read, clamped to INT32_MAX; an empty storage
        // gives -1.
        const std::int64_t last = std::int64_t{storage->sampleCount()} - 1;
        storage->updateTelemetry(record, static_cast<int>(std::min<std::int64_t>(last, INT32_MAX)));
    }
    return 0;
}
