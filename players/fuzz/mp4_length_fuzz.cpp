// Any bytes: the reader answers a length or -1, never reads outside the buffer.
#include "mp4_length.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::int64_t lengthMs = mp4LengthMs(data, size);
    if (lengthMs < -1)
        __builtin_trap();
    return 0;
}
