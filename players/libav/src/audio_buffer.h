#pragma once
// Decoded, resampled sound on its way to the output, and the format it is in.
#include <cstdint>
#include <vector>

struct AudioOutputFormat
{
    std::int32_t channelLayout = 3; // stereo
    std::int32_t sampleFormat = 3;  // FFmpeg's packed 32-bit float
    std::int32_t sampleRate = 44100;
    std::int32_t bytesPerSample = 4;
};
static_assert(sizeof(AudioOutputFormat) == 16, "AudioOutputFormat travels by value as 16 bytes");

struct AudioBuffer
{
    std::vector<std::uint8_t> data; // grows when a decoded frame needs more room
    std::int32_t usedBytes = 0;
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0; // informational: the output follows startMs and the clock
};
