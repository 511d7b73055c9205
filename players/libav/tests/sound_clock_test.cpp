// Holding the sound to the clock, without a sound device: what the aligner asks for at each
// size of error, and the resampling that stretches or squeezes the sound by a few frames.
#include "sound_clock_aligner.h"
#include "sound_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <limits>
#include <vector>

namespace {

// Each case: the same error for a second of output, then what the aligner asks for.
TEST(SoundClockAligner, SmallErrorsGraduallyBigOnesAtOnce)
{
    // 20 ms of output (882 frames): at 5 ms per second the gradual step is 4.41, so 4 frames.
    struct
    {
        double errorMs;
        std::int64_t outputFrames;
        SoundCorrection expected;
    } cases[] = {
        {0.0, 882, {}},
        {4.9, 882, {}},               // within what the estimate can tell: left alone
        {-4.9, 882, {}},              //
        {-10.5, 882, {0, 0, 4}},      // late: take a few frames more
        {10.5, 882, {0, 0, -4}},      // early: take a few frames fewer
        {-79.0, 882, {0, 0, 4}},      // still gradual just below the jump
        {-11.0, 441000, {0, 0, 485}}, // never more than the error itself
        {12.0, 10, {0, 0, -1}},       // a short output still moves
        {-81.0, 882, {3572, 0, 0}},   // late beyond the jump: drop it all
        {250.0, 882, {0, 11025, 0}},  // early beyond the jump: silence
        {-20.0, 0, {}},               // nothing to produce
        {std::numeric_limits<double>::quiet_NaN(), 882, {}}, // no estimate: no correction
        {-1e300, 882, {158760000, 0, 0}},                    // absurd errors stay bounded (1 h)
    };
    for (const auto& c : cases) {
        SoundClockAligner aligner(44100);
        SoundCorrection got;
        for (std::int64_t seen = 0; seen <= 44100;
             seen += std::max<std::int64_t>(c.outputFrames, 1))
            got = aligner.correct(c.errorMs, c.outputFrames);
        EXPECT_EQ(got, c.expected)
            << "error " << c.errorMs << " ms: drop " << got.dropFrames << ", silence "
            << got.silenceFrames << ", stretch " << got.stretchFrames;
    }
}

// Playing on, with the estimate jittering by +-5 ms from one 20 ms output to the next: a steady
// offset within the tolerance is never stretched back and forth, and a larger one is worked off
// to near zero, then left alone.
TEST(SoundClockAligner, FollowsTheAverageNotTheJitter)
{
    struct
    {
        double offsetMs;
        double maxFinalMs; // where the offset must end after 20 s
        int maxStretchedOutputs;
    } cases[] = {{4.0, 4.0, 0}, {-4.0, 4.0, 0}, {-40.0, 2.5, 500}, {40.0, 2.5, 500}};
    for (const auto& c : cases) {
        SoundClockAligner aligner(44100);
        double offsetMs = c.offsetMs;
        int stretched = 0;
        for (int output = 0; output < 1000; ++output) {
            const double jitterMs = (output % 2 == 0 ? 5.0 : -5.0);
            const SoundCorrection fix = aligner.correct(offsetMs + jitterMs, 882);
            ASSERT_EQ(fix.dropFrames + fix.silenceFrames, 0);
            offsetMs += static_cast<double>(fix.stretchFrames) / 44.1;
            stretched += fix.stretchFrames != 0;
        }
        EXPECT_LE(std::fabs(offsetMs), c.maxFinalMs) << "from " << c.offsetMs << " ms";
        EXPECT_LE(stretched, c.maxStretchedOutputs) << "from " << c.offsetMs << " ms";
    }
}

TEST(SoundStretch, KeepsTheShapeAndTheEnds)
{
    // A ramp per channel (left rising, right falling) stays a ramp at any length.
    struct
    {
        std::int64_t inFrames;
        std::int64_t outFrames;
    } cases[] = {{100, 96}, {100, 104}, {100, 100}, {2, 5}, {1, 3}};
    for (const auto& c : cases) {
        std::vector<float> in;
        for (std::int64_t i = 0; i < c.inFrames; ++i) {
            in.push_back(static_cast<float>(i));
            in.push_back(-static_cast<float>(i));
        }
        std::vector<float> out(static_cast<std::size_t>(c.outFrames * 2), 99.0f);
        stretchSound(in.data(), c.inFrames, out.data(), c.outFrames, 2);
        const double last = static_cast<double>(c.inFrames - 1);
        for (std::int64_t j = 0; j < c.outFrames; ++j) {
            const double expected = c.outFrames > 1 ? last * static_cast<double>(j) /
                                                          static_cast<double>(c.outFrames - 1)
                                                    : 0.0;
            ASSERT_NEAR(out[j * 2], expected, 1e-4) << c.inFrames << " -> " << c.outFrames;
            ASSERT_NEAR(out[j * 2 + 1], -expected, 1e-4) << c.inFrames << " -> " << c.outFrames;
        }
    }
    std::vector<float> out(6, 99.0f);
    stretchSound(nullptr, 0, out.data(), 3, 2);
    EXPECT_EQ(out, std::vector<float>(6, 0.0f));
}

} // namespace
