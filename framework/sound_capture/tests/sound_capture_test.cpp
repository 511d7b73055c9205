// Recording the default sink's monitor of a private PulseAudio server (scripts/with-pulse)
// while paplay plays a second of a 1 kHz tone at half volume into the sink; sources and rates
// that cannot be recorded.
#include "ostra/sound_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int Rate = 8000;
constexpr std::size_t BlockSamples = Rate / 20; // 50 ms

double rms(const std::vector<float>& block)
{
    double sum = 0;
    for (float s : block)
        sum += double(s) * s;
    return std::sqrt(sum / double(block.size()));
}

} // namespace

TEST(SoundCapture, TheDefaultMonitorHearsWhatPlaysAndSaysHowLateItIs)
{
    std::string error;
    const auto capture = Ostra::openSoundCapture("", Rate, error);
    ASSERT_TRUE(capture) << error;
    std::vector<float> block(BlockSamples);
    ASSERT_TRUE(capture->read(block.data(), block.size())) << capture->error();
    EXPECT_LT(rms(block), 0.001) << "nothing plays yet";

    const auto spawnedAt = std::chrono::steady_clock::now();
    pid_t player = 0;
    const char* argv[] = {PAPLAY_PROGRAM, TONE_WAV, nullptr};
    ASSERT_EQ(
        posix_spawn(&player, PAPLAY_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    double loudest = 0;
    std::int64_t latencyUs = -1;
    std::chrono::steady_clock::duration heardAfter{};
    for (int i = 0; i < 60 && loudest < 0.3; ++i) { // three seconds at most
        ASSERT_TRUE(capture->read(block.data(), block.size())) << capture->error();
        const double level = rms(block);
        latencyUs = capture->latencyUs();
        if (level > 0.01 && loudest <= 0.01)
            heardAfter = std::chrono::steady_clock::now() - spawnedAt;
        loudest = std::max(loudest, level);
    }
    int status = 0;
    waitpid(player, &status, 0);
    EXPECT_EQ(status, 0) << "paplay failed";
    // A sine at 0.5 has an RMS of 0.35 (the server may mix it down a little).
    EXPECT_GT(loudest, 0.3);
    // The sound comes while paplay starts. The latency figure counts the sound that waits in the
    // recording's buffer (the server hands the first 0.7 s over at once, as the sink starts).
    EXPECT_LT(heardAfter, std::chrono::seconds(1));
    EXPECT_GE(latencyUs, 0);
}

TEST(SoundCapture, ASourceOrRateThatCannotBeRecordedIsRefusedWithTheReason)
{
    struct Case
    {
        const char* source;
        int rate;
        const char* says;
    };
    // An unknown name is told apart from a server that refuses, and the names there are listed.
    for (const Case& c : {Case{"no_such_source", Rate,
                               "there is no sound source \"no_such_source\"; the sound server "
                               "has: arvenko_null.monitor"},
                          Case{"", 0, "a sample rate of 0 Hz cannot be recorded"},
                          Case{"", -8000, "a sample rate of -8000 Hz cannot be recorded"}}) {
        SCOPED_TRACE(c.source);
        std::string error;
        EXPECT_FALSE(Ostra::openSoundCapture(c.source, c.rate, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(SoundCapture, ASourceIsFoundByItsNameAndTheServerListsIt)
{
    std::string error;
    const std::vector<std::string> sources = Ostra::soundSources(error);
    EXPECT_EQ(error, "");
    EXPECT_NE(std::find(sources.begin(), sources.end(), "arvenko_null.monitor"), sources.end());
    for (const char* name : {"arvenko_null.monitor", "@DEFAULT_MONITOR@"}) {
        EXPECT_TRUE(Ostra::openSoundCapture(name, Rate, error)) << name << ": " << error;
    }
}
