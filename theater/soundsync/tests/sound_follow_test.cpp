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

TEST(SoundFollow, WhenThePlayerMovesTheRecordGoesWhereItWentAndNowhereElse)
{
    // Six seconds from the start, then a seek or a pause. Until the follower has heard enough
    // after a seek, the record may stay where the sound was before it; after a pause the sound
    // before it must not put the record where the movie would be had it played on.
    const std::vector<float> soundtrack = Testing::syntheticSoundtrack(20, 5, SampleRate);
    struct Case
    {
        const char* what;
        double thenFromS; // where the movie goes on from after 6 s
        double silenceS;  // a pause before it goes on
        double movedByMs; // the movie's position after it, against the time played
        bool oldPlaceMayLinger;
    };
    const Case cases[] = {
        {"a seek forward by 8 s", 14, 0, 8000, true},
        {"a pause of 1.5 s", 6, 1.5, -1500, false},
    };
    const std::string dir = SOUNDSYNC_TEST_OUTPUT "/";
    const std::string movie = dir + "moving_movie_" + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(Testing::writeWav(movie, soundtrack, SampleRate));
    const std::string blockName = "SoundFollowMoveTest_" + std::to_string(getpid());
    Ostra::SharedMemory<MediaData> block(blockName, Ostra::CreateOrOpen);
    const pid_t follower = start({SOUND_FOLLOW_PROGRAM, movie, "--name", blockName});
    ASSERT_GT(follower, 0);
    MediaData record;
    ASSERT_TRUE(
        waitFor(block, record, 10000, [](const MediaData& r) { return r.state == PlayerOpening; }));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto recordNowMs = [](const MediaData& r) {
        return double(r.time) / 1000.0 + double(std::int64_t(Ostra::now()) - r.timestamp);
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> played(soundtrack.begin(), soundtrack.begin() + 6 * SampleRate);
        played.resize(played.size() + std::size_t(c.silenceS * SampleRate), 0.0f);
        const auto thenFrom = soundtrack.begin() + std::ptrdiff_t(c.thenFromS * SampleRate);
        played.insert(played.end(), thenFrom, thenFrom + 6 * SampleRate);
        const std::string wav = dir + "moving_played_" + std::to_string(getpid()) + ".wav";
        ASSERT_TRUE(Testing::writeWav(wav, played, SampleRate));
        const double playedMs = double(played.size()) * 1000.0 / SampleRate;

        const std::uint64_t playerStartedMs = Ostra::now();
        const pid_t player = start({PAPLAY_PROGRAM, wav});
        ASSERT_GT(player, 0);
        double arrivedMs = -1; // when the record first went where the movie went
        std::string wrong;
        for (double sinceMs = 0; sinceMs < playedMs - 500;
             sinceMs = double(Ostra::now() - playerStartedMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!block.peek(record, 50) || record.state != PlayerPlaying)
                continue;
            const double atMs = recordNowMs(record);
            const double elapsedMs = double(Ostra::now() - playerStartedMs);
            const bool moved = elapsedMs > 6000 + c.silenceS * 1000;
            const double whereMs = moved ? elapsedMs + c.movedByMs : std::min(elapsedMs, 6000.0);
            const bool atOldPlace =
                std::abs(atMs - elapsedMs) <= 300 && (c.oldPlaceMayLinger || elapsedMs < 6700);
            if (std::abs(atMs - whereMs) <= 300) {
                if (moved && arrivedMs < 0)
                    arrivedMs = elapsedMs - 6000 - c.silenceS * 1000;
            } else if (!atOldPlace && wrong.empty()) {
                wrong = "at " + std::to_string(elapsedMs) + " ms: " + mediaDataText(record);
            }
        }
        EXPECT_EQ(wrong, "") << "the record was somewhere the movie was not";
        EXPECT_GE(arrivedMs, 0) << "the record never went where the movie went";
        RecordProperty(std::string("afterTheMoveMs_") + (c.silenceS > 0 ? "pause" : "seek"),
                       std::to_string(arrivedMs));
        kill(player, SIGKILL);
        waitpid(player, nullptr, 0);
        unlink(wav.c_str());
        // The follower sees the silence before the next case starts.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    kill(follower, SIGINT);
    waitpid(follower, nullptr, 0);
    unlink(movie.c_str());
}
