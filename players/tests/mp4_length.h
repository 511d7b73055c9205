#pragma once
// The movie length an MP4 file states in its movie header ("moov" > "mvhd"), for the libvlc 4
// stand-in, which plays a clock instead of decoding.
#include <cstddef>
#include <cstdint>

// The length in ms, or -1 when `data` holds no readable movie header.
std::int64_t mp4LengthMs(const std::uint8_t* data, std::size_t size);
