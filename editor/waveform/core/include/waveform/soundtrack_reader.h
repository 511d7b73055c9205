#pragma once
// Decodes a movie's soundtrack (its best sound stream) into an envelope with FFmpeg. Runs on
// whatever thread calls it; it owns no global state.
#include "media/sound_decoder.h"
#include "waveform/envelope.h"

#include <atomic>
#include <functional>
#include <string>

namespace Waveform {

struct SoundtrackResult
{
    using Status = Media::DecodeResult::Status;
    Status status = Status::Error;
    std::string error; // a short reason with Error
    Envelope envelope;
};

// `progress` gets 0..100 as the decode moves on (each value once at most); `cancel` is polled
// between packets.
SoundtrackResult readSoundtrack(const std::string& path, const std::function<void(int)>& progress,
                                const std::atomic<bool>& cancel);

} // namespace Waveform
