// sound_follow against a real player: paplay plays a generated soundtrack into a private
// PulseAudio null sink (scripts/with-pulse) and the playback record sound_follow publishes
// (in a block of the test's own) says where it plays, that it paused when paplay went away,
// and closes when sound_follow is told to end.
#include "media/media_data.h"
#include "ostra/clock.h"
#include "ostra/shared_memory.h"
#include "soundsync/features.h"
#include "synthetic_sound.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace SoundSync;

namespace {

pid_t start(std::vector<std::string> args)
{
    // The follower's soundtrack cache goes to the build's folder, not the user's.
    setenv("XDG_CACHE_HOME", SOUNDSYNC_TEST_OUTPUT "/cache", 1);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits up to `timeoutMs` for a record that `wanted` accepts; the last record read.
bool waitFor(Ostra::SharedMemory<MediaData>& block, MediaData& record, std::uint64_t timeoutMs,
             const std::function<bool(const MediaData&)>& wanted)
{
    const std::uint64_t until = Ostra::now() + timeoutMs;
    while (Ostra::now() < until) {
        if (block.peek(record, 50) && wanted(record))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST(SoundFollow, APlayerWithoutPlugInIsFollowedByItsSound)
{
    const std::string wav =
        std::string(SOUNDSYNC_TEST_OUTPUT "/follow_") + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(
        Testing::writeWav(wav, Testing::syntheticSoundtrack(20, 4, SampleRate), SampleRate));
    const std::string blockName = "SoundFollowTest_" + std::to_string(getpid());
    Ostra::SharedMemory<MediaData> block(blockName, Ostra::CreateOrOpen);
    const pid_t follower = start({SOUND_FOLLOW_PROGRAM, wav, "--name", blockName});
    ASSERT_GT(follower, 0);
    MediaData record;
    const auto is = [](std::uint8_t state) {
        return [state](const MediaData& r) { return r.state == state; };
    };
    ASSERT_TRUE(waitFor(block, record, 10000, is(PlayerOpening))) << mediaDataText(record);
    EXPECT_EQ(mediaText(record.playerName), "Soundtrack");
    EXPECT_EQ(mediaText(record.uri), "file://" + wav);
    EXPECT_NEAR(double(record.duration), 20000, 200);
    // The recording's first seconds (the server's start) pass before the player starts.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const std::uint64_t playerStartedMs = Ostra::now();
    const pid_t player = start({PAPLAY_PROGRAM, wav});
    ASSERT_GT(player, 0);
    ASSERT_TRUE(waitFor(block, record, 8000, is(PlayerPlaying))) << mediaDataText(record);
    // How soon is the bench's to measure; it is in the test's report.
    RecordProperty("lockedAfterMs", std::to_string(Ostra::now() - playerStartedMs));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(block.peek(record, 50));
    ASSERT_EQ(record.state, PlayerPlaying) << mediaDataText(record);
    // Where the soundtrack is now by the record, against how long paplay has played (give or
    // take its start).
    const double recordNowMs =
        double(record.time) / 1000.0 + double(std::int64_t(Ostra::now()) - record.timestamp);
    EXPECT_NEAR(recordNowMs, double(Ostra::now() - playerStartedMs), 300);

    kill(player, SIGKILL);
    waitpid(player, nullptr, 0);
    EXPECT_TRUE(waitFor(block, record, 3000, is(PlayerPaused))) << mediaDataText(record);

    kill(follower, SIGINT);
    int status = -1;
    waitpid(follower, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(block.peek(record, 50));
    EXPECT_EQ(record.state, PlayerPluginClosing);
    unlink(wav.c_str());
}

TEST(SoundFollow, ASeekInWhatPlaysMovesTheRecordToWhereItWent)
{
    // Six seconds from the start, then on from 14 s: a player that seeks forward by 8 s.
    const std::vector<float> soundtrack = Testing::syntheticSoundtrack(20, 5, SampleRate);
    std::vector<float> played(soundtrack.begin(), soundtrack.begin() + 6 * SampleRate);
    played.insert(played.end(), soundtrack.begin() + 14 * SampleRate, soundtrack.end());
    const std::string dir = SOUNDSYNC_TEST_OUTPUT "/";
    const std::string movie = dir + "seek_movie_" + std::to_string(getpid()) + ".wav";
    const std::string seeking = dir + "seek_played_" + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(Testing::writeWav(movie, soundtrack, SampleRate));
    ASSERT_TRUE(Testing::writeWav(seeking, played, SampleRate));
    const std::string blockName = "SoundFollowSeekTest_" + std::to_string(getpid());
    Ostra::SharedMemory<MediaData> block(blockName, Ostra::CreateOrOpen);
    const pid_t follower = start({SOUND_FOLLOW_PROGRAM, movie, "--name", blockName});
    ASSERT_GT(follower, 0);
    MediaData record;
    ASSERT_TRUE(
        waitFor(block, record, 10000, [](const MediaData& r) { return r.state == PlayerOpening; }));
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const std::uint64_t playerStartedMs = Ostra::now();
    const pid_t player = start({PAPLAY_PROGRAM, seeking});
    ASSERT_GT(player, 0);
    const auto recordNowMs = [](const MediaData& r) {
        return double(r.time) / 1000.0 + double(std::int64_t(Ostra::now()) - r.timestamp);
    };
    // Locked before the seek, then past it.
    EXPECT_TRUE(
        waitFor(block, record, 6000, [](const MediaData& r) { return r.state == PlayerPlaying; }));
    ASSERT_TRUE(waitFor(block, record, 12000, [&](const MediaData& r) {
        return r.state == PlayerPlaying && recordNowMs(r) > 12000;
    })) << mediaDataText(record);
    RecordProperty("afterTheSeekMs", std::to_string(Ostra::now() - playerStartedMs - 6000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(block.peek(record, 50));
    EXPECT_NEAR(recordNowMs(record), double(Ostra::now() - playerStartedMs) + 8000, 300)
        << mediaDataText(record);

    kill(player, SIGKILL);
    waitpid(player, nullptr, 0);
    kill(follower, SIGINT);
    waitpid(follower, nullptr, 0);
    unlink(movie.c_str());
    unlink(seeking.c_str());
}
