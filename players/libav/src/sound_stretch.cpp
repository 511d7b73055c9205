/*
 * Resamples a run of interleaved float frames onto a different frame count by blending linearly
 * between the two neighbouring input frames.
 */
#include "sound_stretch.h"

#include <algorithm>

void stretchSound(const float* in, std::int64_t inFrames, float* out, std::int64_t outFrames,
                  int channels)
{
    if (outFrames <= 0)
        return;
    if (inFrames <= 0) {
        std::fill(out, out + outFrames * channels, 0.0f);
        return;
    }
    // step maps output frames to input positions so that both ends line up. For example, 5 input
    // frames to 3 output frames gives step 2 and positions 0, 2 and 4. A single output frame takes
    // input frame 0.
    const double step =
        outFrames > 1 ? static_cast<double>(inFrames - 1) / static_cast<double>(outFrames - 1) : 0;
    for (std::int64_t frame = 0; frame < outFrames; ++frame) {
        const double position = static_cast<double>(frame) * step;
        // The min keeps a position that rounding pushed to or past the end on the last input
        // frame; its weight then is about zero.
        const auto left = std::min<std::int64_t>(static_cast<std::int64_t>(position), inFrames - 1);
        const std::int64_t right = std::min(left + 1, inFrames - 1);
        const auto weight = static_cast<float>(position - static_cast<double>(left));
        for (int channel = 0; channel < channels; ++channel) {
            const float a = in[left * channels + channel];
            const float b = in[right * channels + channel];
            out[frame * channels + channel] = a + (b - a) * weight;
        }
    }
}
