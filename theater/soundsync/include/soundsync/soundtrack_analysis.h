#pragma once
// A movie's soundtrack decoded to mono at SampleRate and turned into features.
#include "media/sound_decoder.h"
#include "soundsync/features.h"

#include <atomic>
#include <functional>
#include <string>

namespace SoundSync {

struct Analysis
{
    using Status = Media::DecodeResult::Status;
    Status status = Status::Error;
    std::string error; // a short reason with Error
    Features features;
};

// `progress` gets 0..100 as the decode moves on; `cancel` is polled between packets.
Analysis analyzeSoundtrack(const std::string& moviePath, const std::function<void(int)>& progress,
                           const std::atomic<bool>& cancel);

} // namespace SoundSync
