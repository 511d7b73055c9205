// The matcher on a generated 90-second soundtrack: heard excerpts of three seconds at positions
// that fall between frames, louder, quieter, with other sound mixed over them, and sound that
// must never give a position (silence, another soundtrack, a soundtrack that repeats itself).
#include "soundsync/matcher.h"
#include "synthetic_sound.h"

#include <gtest/gtest.h>

using namespace SoundSync;
using SoundSync::Testing::excerpt;
using SoundSync::Testing::syntheticSoundtrack;
using Verdict = Match::Verdict;

namespace {

// Every heard excerpt is three seconds long.
constexpr std::size_t HeardSamples = 3 * SampleRate;

const std::vector<float>& movie()
{
    // Built once on first use and shared by every test here, as are its features below.
    static const std::vector<float> sound = syntheticSoundtrack(90, 1, SampleRate);
    return sound;
}

const Features& movieFeatures()
{
    static const Features features = extractFeatures(movie());
    return features;
}

// Verdict names for failure messages.
const char* name(Verdict v)
{
    switch (v) {
    case Verdict::Locked:
        return "Locked";
    case Verdict::TooQuiet:
        return "TooQuiet";
    case Verdict::NoMatch:
        return "NoMatch";
    case Verdict::Ambiguous:
        return "Ambiguous";
    }
    return "?";
}

} // namespace

TEST(SoundMatcher, HeardSoundLocksToWhereItPlaysWithinTwoMilliseconds)
{
    const std::vector<float> other = syntheticSoundtrack(5, 77, SampleRate);
    struct Case
    {
        const char* what;
        std::size_t fromSample;
        float gain;
        float otherGain; // another soundtrack mixed over it
    };
    // Start samples with odd remainders such as + 37 fall between frames, so only the fine
    // alignment can come within 2 ms. A gain of 0.5 is 20·log10(0.5) ≈ −6 dB.
    const Case cases[] = {
        {"the start", 0, 1.0f, 0},
        {"between frames", 10 * SampleRate + 37, 1.0f, 0},
        {"near the end", 86 * SampleRate + 101, 1.0f, 0},
        {"at 20 % volume", 33 * SampleRate + 5, 0.2f, 0},
        {"at 3 % volume", 47 * SampleRate + 64, 0.03f, 0},
        {"another sound mixed over it at -6 dB", 61 * SampleRate + 77, 1.0f, 0.5f},
        {"quieter, with sound at -6 dB over it", 20 * SampleRate + 13, 0.2f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Features heard = extractFeatures(
            excerpt(movie(), c.fromSample, HeardSamples, c.gain, other, c.otherGain));
        const Match m = locate(movieFeatures(), heard, MatchSettings{});
        ASSERT_EQ(m.verdict, Verdict::Locked) << name(m.verdict) << " bit errors " << m.bitErrorRate
                                              << " runner-up " << m.runnerUpRate;
        // 10 · SampleRate + 37 samples gives 10000 ms plus 37000 / SampleRate ms.
        const double expectedMs = double(c.fromSample) * 1000.0 / SampleRate;
        EXPECT_NEAR(m.positionMs, expectedMs, 2.0) << "coarse frame " << m.frame;
    }
}

TEST(SoundMatcher, SoundThatIsNotThisSoundtrackGivesNoPosition)
{
    const std::vector<float> another = syntheticSoundtrack(10, 2, SampleRate);
    std::vector<float> hum(HeardSamples);
    // (i · 7919) % 200 runs over 0..199, so each sample lies between −1e-5 and about +0.99e-5,
    // around −100 dBFS.
    for (std::size_t i = 0; i < hum.size(); ++i)
        hum[i] = 1e-5f * float((i * 7919) % 200) / 100.0f - 1e-5f; // far below -60 dBFS
    struct Case
    {
        const char* what;
        std::vector<float> sound;
        Verdict verdict;
    };
    const Case cases[] = {
        {"silence", std::vector<float>(HeardSamples, 0.0f), Verdict::TooQuiet},
        {"a hum far below the silence level", hum, Verdict::TooQuiet},
        {"another soundtrack", excerpt(another, 2 * SampleRate, HeardSamples, 1.0f),
         Verdict::NoMatch},
        {"another soundtrack, quiet", excerpt(another, 5 * SampleRate, HeardSamples, 0.2f),
         Verdict::NoMatch},
        {"one second of sound after silence",
         excerpt(movie(), 40 * SampleRate, SampleRate / 2, 1.0f), Verdict::TooQuiet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> sound = c.sound;
        // Each sound is padded with zeros to three seconds; the padding adds only quiet frames,
        // which the matcher leaves out of its comparison.
        sound.resize(HeardSamples, 0.0f);
        // No near frame, so the whole soundtrack is searched.
        const Match m = locate(movieFeatures(), extractFeatures(sound), MatchSettings{});
        EXPECT_EQ(m.verdict, c.verdict) << name(m.verdict) << " bit errors " << m.bitErrorRate;
    }
}

TEST(SoundMatcher, HeardSoundWhoseEndPlaysElsewhereIsNoLockWhereItBegan)
{
    // The player moved while the sound was heard: the sound before the move would still lock
    // near the old place, at a place the end of the sound is not.
    const auto seconds = [](double s) { return std::size_t(s * SampleRate); };
    // Joins firstLongS seconds from firstS, gapS seconds of silence, and then sound from thenS up
    // to three seconds in all.
    const auto joined = [&](double firstS, double firstLongS, double thenS, double gapS) {
        std::vector<float> sound = excerpt(movie(), seconds(firstS), seconds(firstLongS), 1.0f);
        sound.resize(sound.size() + seconds(gapS), 0.0f);
        const std::vector<float> rest =
            excerpt(movie(), seconds(thenS), HeardSamples - sound.size(), 1.0f);
        sound.insert(sound.end(), rest.begin(), rest.end());
        return sound;
    };
    struct Case
    {
        const char* what;
        std::vector<float> sound;
        Verdict verdict;
    };
    // In the last case the sound after the gap resumes at 32.5 s, where the movie stands after 1.5
    // s of sound and 1 s of silence, so every loud frame lines up. Resuming at 31.5 s instead puts
    // the end a second out of place.
    const Case cases[] = {
        {"a seek 0.75 s before the end", joined(30, 2.25, 50, 0), Verdict::NoMatch},
        {"a seek 0.3 s before the end: too little of the end moved yet", joined(30, 2.7, 50, 0),
         Verdict::Locked},
        {"played on after a pause of a second", joined(30, 1.5, 31.5, 1.0), Verdict::NoMatch},
        {"a second of silence in the movie itself", joined(30, 1.5, 32.5, 1.0), Verdict::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Match m = locate(movieFeatures(), extractFeatures(c.sound), MatchSettings{},
                               30 * 1000 / FrameMs, 62);
        EXPECT_EQ(m.verdict, c.verdict) << name(m.verdict) << " bit errors " << m.bitErrorRate
                                        << " at the end " << m.tailBitErrorRate;
        if (c.verdict == Verdict::Locked) {
            EXPECT_NEAR(m.positionMs, 30000.0, 2.0);
        }
    }
}

TEST(SoundMatcher, ARepeatedStretchLocksOnlyWhenTheLastLockSaysWhichOne)
{
    // Seconds 20..30 of the soundtrack again at 60..70, as a chorus comes back.
    std::vector<float> repeating = movie();
    // Seconds 20 to 30 are copied over 60 to 70, so sound heard from about 63 s matches equally
    // well near 23 s.
    std::copy(movie().begin() + 20 * SampleRate, movie().begin() + 30 * SampleRate,
              repeating.begin() + 60 * SampleRate);
    const Features soundtrack = extractFeatures(repeating);
    const std::size_t from = 63 * SampleRate + 40;
    const Features heard = extractFeatures(excerpt(repeating, from, HeardSamples, 1.0f));

    // Without a near frame both copies score alike, and the margin to the runner-up is too small.
    EXPECT_EQ(locate(soundtrack, heard, MatchSettings{}).verdict, Verdict::Ambiguous);

    // The near frame lies ten frames past the heard start, and only 125 frames either way around
    // it are searched.
    const std::int64_t nearFrame = std::int64_t(from) / HopSamples + 10;
    const Match m = locate(soundtrack, heard, MatchSettings{}, nearFrame, 125);
    ASSERT_EQ(m.verdict, Verdict::Locked) << name(m.verdict);
    EXPECT_NEAR(m.positionMs, double(from) * 1000.0 / SampleRate, 2.0);
}

TEST(SoundMatcher, HeardSoundLongerThanTheSoundtrackOrAnEmptySoundtrackIsNoMatch)
{
    const Features heard = extractFeatures(excerpt(movie(), 0, HeardSamples, 1.0f));
    const Features shortTrack = extractFeatures(excerpt(movie(), 0, SampleRate, 1.0f));
    // Features from one second are shorter than the three seconds heard, so no start position
    // fits.
    EXPECT_EQ(locate(shortTrack, heard, MatchSettings{}).verdict, Verdict::NoMatch);
    // An empty soundtrack has no frames at all.
    EXPECT_EQ(locate(Features{}, heard, MatchSettings{}).verdict, Verdict::NoMatch);
    // A near position past the end of the soundtrack.
    EXPECT_EQ(locate(movieFeatures(), heard, MatchSettings{}, 1'000'000, 10).verdict,
              Verdict::NoMatch);
}
