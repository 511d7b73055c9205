// The whole way from a player to a lock: paplay plays a generated soundtrack into a private
// PulseAudio null sink (scripts/with-pulse), the sink's monitor is recorded at the analysis rate,
// and three seconds of it lock to where the soundtrack was when they played, as the server's
// latency figures time the recording.
#include "ostra/sound_capture.h"
#include "soundsync/matcher.h"
#include "synthetic_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace SoundSync;

TEST(HeardSound, WhatAPlayerPlaysIntoTheSinkLocksToItsPlaceInTheSoundtrack)
{
    const std::vector<float> soundtrack = Testing::syntheticSoundtrack(12, 3, SampleRate);
    const std::string wav =
        std::string(SOUNDSYNC_TEST_OUTPUT "/heard_sound_") + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(Testing::writeWav(wav, soundtrack, SampleRate));
    const Features movie = extractFeatures(soundtrack);

    std::string error;
    const auto capture = Ostra::openSoundCapture("", SampleRate, error);
    ASSERT_TRUE(capture) << error;
    // The server's figures settle once the recording has run for a while (right after the start
    // they count a backlog that is not there): the player starts after that.
    std::vector<float> settling(SampleRate / 20);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(capture->read(settling.data(), settling.size())) << capture->error();
    pid_t player = 0;
    const char* argv[] = {PAPLAY_PROGRAM, wav.c_str(), nullptr};
    ASSERT_EQ(
        posix_spawn(&player, PAPLAY_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    // Blocks of 50 ms, each with when its first sample played by the server's latency figure
    // (the sound that still waits in the recording's buffer).
    constexpr std::size_t Block = SampleRate / 20;
    std::vector<float> recorded;
    std::vector<double> playedAtMs;
    std::vector<float> block(Block);
    while (recorded.size() < std::size_t(6 * SampleRate)) {
        ASSERT_TRUE(capture->read(block.data(), block.size())) << capture->error();
        const std::int64_t latencyUs = capture->latencyUs();
        ASSERT_GE(latencyUs, 0);
        const double nowMs = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        playedAtMs.push_back(nowMs - double(latencyUs) / 1000.0 - 50.0);
        recorded.insert(recorded.end(), block.begin(), block.end());
    }
    int status = 0;
    waitpid(player, &status, 0);
    unlink(wav.c_str());

    // When the soundtrack's first sound played, from the first recorded sample as loud.
    const auto loud = [](float sample) { return std::abs(sample) > 0.01f; };
    const auto firstRecorded =
        std::size_t(std::find_if(recorded.begin(), recorded.end(), loud) - recorded.begin());
    const auto firstInSoundtrack =
        std::size_t(std::find_if(soundtrack.begin(), soundtrack.end(), loud) - soundtrack.begin());
    ASSERT_LT(firstRecorded, recorded.size()) << "nothing was heard";
    const double startedMs = playedAtMs[firstRecorded / Block] +
                             double(firstRecorded % Block) * 1000.0 / SampleRate -
                             double(firstInSoundtrack) * 1000.0 / SampleRate;
    // Three seconds from the block a second after that on.
    const std::size_t from = (firstRecorded / Block + 20) * Block;
    ASSERT_LE(from + 3 * SampleRate, recorded.size());
    const std::vector<float> heard(recorded.begin() + std::ptrdiff_t(from),
                                   recorded.begin() + std::ptrdiff_t(from + 3 * SampleRate));
    const double heardFromMs = playedAtMs[from / Block] - startedMs;

    const Match m = locate(movie, extractFeatures(heard), MatchSettings{});
    ASSERT_EQ(m.verdict, Match::Verdict::Locked)
        << "bit errors " << m.bitErrorRate << " runner-up " << m.runnerUpRate;
    // Where the soundtrack was when that sound played by the latency figures: the lock and the
    // figures agree within what the figures' own jitter allows.
    EXPECT_NEAR(m.positionMs, heardFromMs, 20);
}
