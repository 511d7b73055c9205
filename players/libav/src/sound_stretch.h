#pragma once
// Fits interleaved float sound of one length into another by linear interpolation: the small
// resampling that works off a few ms of error between the sound and the clock.
#include <cstdint>

// Fills outFrames frames of `out` from inFrames frames of `in` (both with `channels` samples per
// frame), first frame to first frame and last to last. With no input the output is silence.
void stretchSound(const float* in, std::int64_t inFrames, float* out, std::int64_t outFrames,
                  int channels);
