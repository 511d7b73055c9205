#pragma once
// Decodes a movie's soundtrack (its best sound stream) with FFmpeg and hands the samples to a
// sink as they come. The waveform lane's envelope and the sound follower's analysis both read
// through it. Runs on whatever thread calls it; it owns no global state.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace Media {

class SampleSink
{
public:
    virtual ~SampleSink() = default;
    // Called once, before any sample, with the rate the samples come at.
    virtual void begin(int sampleRate) = 0;
    // Moves on to `frame` (samples per channel since the start of the movie) when it lies
    // ahead: sound that starts after the picture, or a gap.
    virtual void skipTo(std::int64_t frame) = 0;
    // `frames` samples of each of `channelCount` channels; channel c's i-th sample is at
    // channels[c][i * stride]. False stops the decode (the sink holds all it can).
    virtual bool add(const float* const* channels, int channelCount, int frames, int stride) = 0;
};

struct DecodeFormat
{
    int sampleRate = 0; // 0: the stream's own
    bool mono = false;  // true: the channels mixed down to one
};

struct DecodeResult
{
    enum class Status
    {
        Sound,
        NoSound,
        Error,
        Cancelled,
    };
    Status status = Status::Error;
    std::string error; // a short reason with Error
};

// `progress` gets 0..100 as the decode moves on (each value once at most); `cancel` is polled
// between packets.
DecodeResult decodeSoundtrack(const std::string& path, const DecodeFormat& format, SampleSink& sink,
                              const std::function<void(int)>& progress,
                              const std::atomic<bool>& cancel);

} // namespace Media
