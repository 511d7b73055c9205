// Any format string either parses into a format whose records stay within the bound it
// promised, or is refused at a character inside the string.
#include "sdk/rig_output_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first 26 bytes (when there are so many) are the record, the rest the format string.
    SDK::TelemetryRecord record{};
    const std::size_t recordBytes = size < sizeof record ? 0 : sizeof record;
    std::memcpy(&record, data, recordBytes);
    const std::string text(reinterpret_cast<const char*>(data) + recordBytes, size - recordBytes);
    SDK::RigOutputFormat format;
    SDK::RigFormatError error;
    if (!SDK::RigOutputFormat::parse(text, format, error)) {
        if (error.position > text.size() || error.message.empty())
            std::abort();
        return 0;
    }
    std::uint8_t out[SDK::kMaxRigRecordBytes];
    if (format.maxBytes() > sizeof out || format.encode(record, out) > format.maxBytes())
        std::abort();
    return 0;
}
