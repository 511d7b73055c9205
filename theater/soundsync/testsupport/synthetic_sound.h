#pragma once
// Generated sound for the matcher's tests and bench: a "movie" soundtrack of noise bursts,
// tones, chirps and short silences, mono at SoundSync::SampleRate (or any rate), the same for
// the same seed.
#include <cstdint>
#include <string>
#include <vector>

namespace SoundSync::Testing {

std::vector<float> syntheticSoundtrack(double seconds, std::uint32_t seed, int sampleRate);

// `count` samples of `source` from `from` on, times `gain`, plus `mix` (from its start) times
// `mixGain`; past the end of either there is silence.
std::vector<float> excerpt(const std::vector<float>& source, std::size_t from, std::size_t count,
                           float gain, const std::vector<float>& mix = {}, float mixGain = 0);

// Writes mono samples as a 16-bit WAV file; false when it cannot be written.
bool writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate);

} // namespace SoundSync::Testing
