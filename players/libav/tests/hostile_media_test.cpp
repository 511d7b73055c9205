// Files the player may be handed: no crash, no hang; Error where it cannot play, otherwise it
// plays to the end.
#include "plexa_test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Event = IMediaPlayer2::Event;

struct HostileCase
{
    const char* file;
    bool plays;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c)
{
    return out << c.file;
}

class HostileMedia : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileMedia, LoadsAndPlaysToTheEndOrReportsAnError)
{
    auto player = plexa_test::createShownPlayer("CreateHw");
    ASSERT_TRUE(player);
    player_test::EventLog log;
    log.attachTo(*player);
    player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/") + GetParam().file, 0);
    if (!GetParam().plays) {
        EXPECT_EQ(log.stateEvents(), std::vector<Event>{IMediaPlayer2::Error});
        EXPECT_EQ(player->length(), 0);
        player->play(); // harmless without media
        player->setCurrentTime(500);
        EXPECT_EQ(player->currentTime(), 0);
        log.events.clear();
        player->loadVideo(plexa_test::NumberedClip, 0); // and the player carries on
        EXPECT_EQ(log.stateEvents(), std::vector<Event>{IMediaPlayer2::Loaded});
        return;
    }
    ASSERT_EQ(log.stateEvents(), std::vector<Event>{IMediaPlayer2::Loaded});
    EXPECT_GT(player->length(), 0);
    player->play();
    EXPECT_TRUE(player_test::runUntil([&] { return log.contains(IMediaPlayer2::EndReached); },
                                      static_cast<int>(player->length()) + 5000));
    EXPECT_GE(plexa_test::screen(*player).width(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileMedia,
    ::testing::Values(HostileCase{"truncated.mkv", true}, HostileCase{"empty.mp4", false},
                      HostileCase{"audio_only.m4a", false}, HostileCase{"video_only.mp4", true},
                      HostileCase{"variable_rate.mkv", true}, HostileCase{"size_change.ts", true},
                      // headers claiming pictures of 1 GB each
                      HostileCase{"huge_16384x16384.mkv", false},
                      HostileCase{"huge_16384x16000.mkv", false},
                      // narrower than the scaler's vector blocks
                      HostileCase{"tiny_h264_2x2.mp4", true},
                      HostileCase{"tiny_mpeg4_8x8.mp4", true}),
    [](const ::testing::TestParamInfo<HostileCase>& param) {
        std::string name = param.param.file;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), 'x', '_');
        return name;
    });

} // namespace

namespace {

// A FIFO named like a movie: the load is answered with Error at once, never waits for a writer.
TEST(HostileMedia, FifoNamedLikeAMovieIsRefusedWithoutWaiting)
{
    const std::string fifo = TEST_OUTPUT_DIR "/fifo_movie.mp4";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto player = plexa_test::createShownPlayer("CreateHw");
    ASSERT_TRUE(player);
    player_test::EventLog log;
    log.attachTo(*player);

    // Releases a load stuck on the FIFO (by opening its other end, as often as it opens it
    // again), so the test ends and fails.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        auto wait = std::chrono::milliseconds(10000);
        while (!answered.wait_for(lock, wait, [&] { return done; })) {
            released = true;
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            wait = std::chrono::milliseconds(100);
        }
    });
    player->loadVideo(QString::fromStdString(fifo), 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    answered.notify_all();
    watchdog.join();
    ::unlink(fifo.c_str());

    EXPECT_FALSE(released) << "loadVideo waited on the FIFO";
    EXPECT_EQ(log.stateEvents(), std::vector<Event>{IMediaPlayer2::Error});
}

} // namespace
