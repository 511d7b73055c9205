// A movie's soundtrack through the decoder: AAC at 48 kHz in stereo that starts 1.5 s after the
// picture, and three seconds of the same sound as a 44.1 kHz mono WAV, both mixed down and
// resampled to the analysis rate, must lock where the heard sound plays in the movie.
#include "soundsync/matcher.h"
#include "soundsync/soundtrack_analysis.h"

#include <gtest/gtest.h>

using namespace SoundSync;

namespace {

Analysis analyze(const std::string& name)
{
    std::atomic<bool> cancel{false};
    return analyzeSoundtrack(SOUNDSYNC_FIXTURES "/" + name, nullptr, cancel);
}

} // namespace

TEST(SoundtrackAnalysis, HeardSoundFromAnotherFileLocksWhereItPlaysInTheMovie)
{
    const Analysis movie = analyze("movie.mp4");
    ASSERT_EQ(movie.status, Analysis::Status::Sound) << movie.error;
    // The picture's 1.5 s of silence, then the 20 s of sound.
    EXPECT_NEAR(double(movie.features.frameCount()) * FrameMs, 21500, 200);
    const Analysis heard = analyze("heard.wav");
    ASSERT_EQ(heard.status, Analysis::Status::Sound) << heard.error;

    const Match m = locate(movie.features, heard.features, MatchSettings{});
    ASSERT_EQ(m.verdict, Match::Verdict::Locked) << "bit errors " << m.bitErrorRate;
    EXPECT_NEAR(m.positionMs, 1500 + 7250, 3.0);
}

TEST(SoundtrackAnalysis, AMissingFileIsAnErrorAndACancelledAnalysisSaysSo)
{
    EXPECT_EQ(analyze("missing.mp4").status, Analysis::Status::Error);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(analyzeSoundtrack(SOUNDSYNC_FIXTURES "/movie.mp4", nullptr, cancel).status,
              Analysis::Status::Cancelled);
}
