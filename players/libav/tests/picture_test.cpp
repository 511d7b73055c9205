// The picture on screen: the frame at the seek target, paused and playing, read back from the
// widget's framebuffer; the frame rate meters; VR and 360° mode selections.
#include "plexa_test_host.h"

#include <gtest/gtest.h>

namespace {

using player_test::EventLog;
using player_test::runFor;
using player_test::runUntil;
using plexa_test::frameNumber;
using plexa_test::NumberedFrameMs;
using plexa_test::screen;

// Each test starts with the numbered clip loaded into a shown player made with the default factory
// and size, so the frame number can be read straight off the screen.
class PlexaPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_player = plexa_test::createShownPlayer();
        ASSERT_TRUE(m_player);
        // Attached before the load, because the assertion below expects Loaded to be logged by the
        // time loadVideo returns.
        m_log.attachTo(*m_player);
        m_player->loadVideo(plexa_test::NumberedClip, 0);
        ASSERT_EQ(m_log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Loaded});
        // The clip matches the default 320 x 240 widget, so the picture fills the shot whose
        // stripes frameNumber samples.
        EXPECT_EQ(m_player->videoWidth(), 320);
        EXPECT_EQ(m_player->videoHeight(), 240);
    }
    // Seeks and waits for the seek to announce the state it returns to.
    void seekAndWait(std::uint64_t targetMs, IMediaPlayer2::Event returnsTo)
    {
        // Cleared first so contains() can only match an event raised by this seek, not an earlier
        // Paused or Playing.
        m_log.events.clear();
        m_player->setCurrentTime(targetMs);
        ASSERT_TRUE(runUntil([&] { return m_log.contains(returnsTo); })) << "seek to " << targetMs;
    }
    int shownFrameNumber()
    {
        const QImage shot = screen(*m_player);
        // -1 when a stripe is mid-grey: no picture yet, or a blend of two frames.
        return frameNumber(shot);
    }

    std::unique_ptr<IMediaPlayer2> m_player;
    EventLog m_log;
};

TEST_F(PlexaPicture, PausedSeekShowsTheFrameAtTheTargetAndTheClockStays)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 300; }));
    m_player->pause();
    // Targets on a frame, between two frames, between key frames (every 2 s) and backwards.
    for (std::uint64_t targetMs : {2000u, 2030u, 5010u, 3960u, 120u}) {
        seekAndWait(targetMs, IMediaPlayer2::Paused);
        // The frame whose 40 ms span holds the target, by integer division: 2030 gives 50, 5010
        // gives 125, 3960 gives 99, 120 gives 3.
        const int expected = static_cast<int>(targetMs) / NumberedFrameMs;
        // Polled because the picture may be painted some time after the seek is announced.
        EXPECT_TRUE(runUntil([&] { return shownFrameNumber() == expected; }, 2000))
            << "after a seek to " << targetMs << " ms the screen shows frame " << shownFrameNumber()
            << ", not " << expected;
        // Two and a half frame times, so a paused picture that still advanced would show a
        // different number.
        runFor(100);
        EXPECT_EQ(shownFrameNumber(), expected) << "the paused picture moved on";
        // The clock holds the exact target (2030, not frame 50's 2000).
        EXPECT_EQ(m_player->currentTime(), static_cast<std::int64_t>(targetMs));
        EXPECT_FALSE(m_player->isPlaying());
    }
}

TEST_F(PlexaPicture, PlayingSeekShowsFramesFromTheTargetInStepWithTheClock)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 300; }));
    // A seek made while playing announces Playing once it lands.
    seekAndWait(6000, IMediaPlayer2::Playing);
    for (int check = 0; check < 5; ++check) {
        runFor(150);
        const std::int64_t nowMs = m_player->currentTime();
        const int shown = shownFrameNumber();
        // 6000 / 40 = 150: no frame from before the target may appear.
        EXPECT_GE(shown, 6000 / NumberedFrameMs);
        // The frame on screen is the one due now, give or take two frames of paint delay.
        EXPECT_LE(std::abs(shown * NumberedFrameMs - nowMs), 2 * NumberedFrameMs)
            << "frame " << shown << " at " << nowMs << " ms";
    }
    // Non-zero rates after this playback show both meters are counting.
    const FrameStatistics statistics = m_player->frameStatistics();
    EXPECT_GT(statistics.videoDecoderRate, 0);
    EXPECT_GT(statistics.renderRate, 0);
}

TEST_F(PlexaPicture, LoadDuringASeekIsStillAnswered)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    // Not awaited, so the load below arrives while this seek is still running.
    m_player->setCurrentTime(7000);
    m_log.events.clear();
    m_player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/video_only.mp4"), 0);
    EXPECT_TRUE(m_log.contains(IMediaPlayer2::Loaded));
    // A length under 3000 ms shows the length now belongs to the new file.
    EXPECT_LT(m_player->length(), 3000);
}

// Quick seek clicks: the last target wins, whatever the earlier ones were doing.
TEST_F(PlexaPicture, QuickSeeksLandOnTheLastTarget)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    m_log.events.clear();
    // Four targets back to back with no wait; only one Playing is expected, once the last has
    // landed.
    for (std::uint64_t targetMs : {2000u, 8000u, 3000u, 6000u})
        m_player->setCurrentTime(targetMs);
    ASSERT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::Playing); }));
    runFor(200);
    const std::int64_t nowMs = m_player->currentTime();
    // Between 6000 and 7000 after 200 ms of play means 6000 won: 8000 would be above, 2000 and
    // 3000 below.
    EXPECT_GE(nowMs, 6000);
    EXPECT_LT(nowMs, 7000);
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_TRUE(runUntil([&] {
        const int shown = shownFrameNumber();
        // At least frame 150 and within 80 ms of the clock, as after a single seek.
        return shown >= 6000 / NumberedFrameMs &&
               std::abs(shown * NumberedFrameMs - m_player->currentTime()) <= 2 * NumberedFrameMs;
    })) << "frame "
        << shownFrameNumber() << " at " << m_player->currentTime() << " ms";
}

// Play, pause and stop pressed while a seek runs are carried out once it has landed.
TEST_F(PlexaPicture, TransportCallsDuringASeekApplyAfterIt)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));

    m_log.events.clear();
    m_player->setCurrentTime(5000);
    // Pause arrives mid-seek and is applied only after the seek to 5000 lands.
    m_player->pause();
    ASSERT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::Paused); }));
    runFor(300);
    EXPECT_EQ(m_player->currentTime(), 5000) << "the clock runs while paused";
    EXPECT_FALSE(m_player->isPlaying());
    // 5000 / 40 = 125, the target's frame, still on screen.
    EXPECT_EQ(shownFrameNumber(), 5000 / NumberedFrameMs);

    m_log.events.clear();
    m_player->setCurrentTime(2000);
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::Playing); }));
    // Passing 2200 shows play resumed from the 2000 target, not from 5000.
    EXPECT_TRUE(runUntil([&] { return m_player->currentTime() > 2200; }));
    EXPECT_TRUE(m_player->isPlaying());

    m_log.events.clear();
    m_player->setCurrentTime(7000);
    m_player->stop();
    // Stop answers at once with Stopped, ahead of the seek still running.
    EXPECT_EQ(m_log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Stopped});
    runFor(300);
    // After 300 ms the clock is still 0: the abandoned seek never moved it.
    EXPECT_EQ(m_player->currentTime(), 0);
    EXPECT_EQ(m_log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Stopped})
        << "the abandoned seek announced itself";
    m_player->play();
    EXPECT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    // Below 2000 shows play starts over from the beginning, not from the 7000 target or the
    // earlier position.
    EXPECT_LT(m_player->currentTime(), 2000);
}

TEST_F(PlexaPicture, ASeekToTheVeryEndWhilePlayingEndsTheMedia)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    m_log.events.clear();
    // The exact length as target: the seek lands on the end itself.
    m_player->setCurrentTime(static_cast<std::uint64_t>(m_player->length()));
    ASSERT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::EndReached); }));
    runFor(200);
    EXPECT_FALSE(m_player->isPlaying());
    // Nothing is announced after EndReached.
    EXPECT_EQ(m_log.stateEvents().back(), IMediaPlayer2::EndReached);
    m_player->play();
    EXPECT_TRUE(runUntil([&] { return m_player->isPlaying() && m_player->currentTime() > 100; }));
    // Play after the end starts over near the start rather than at the end.
    EXPECT_LT(m_player->currentTime(), 2000);
}

TEST_F(PlexaPicture, StopShowsNothingNewAndPlayStartsOver)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 500; }));
    m_player->stop();
    EXPECT_EQ(m_player->currentTime(), 0);
    m_player->pause(); // not allowed while stopped: nothing happens
    // Still Stopped as the last event: the refused pause raised nothing.
    EXPECT_EQ(m_log.stateEvents().back(), IMediaPlayer2::Stopped);
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    EXPECT_TRUE(runUntil([&] {
        const int shown = shownFrameNumber();
        // Frames 0 to 24 cover the first second (25 x 40 = 1000 ms); the lower bound also rules
        // out -1.
        return shown >= 0 && shown < 25;
    }));
}

// Four sound tracks in small packets: far more than one packet per pass must be read for the
// picture to keep up with the clock.
TEST(PlexaPlayer, ThousandsOfPacketsASecondPlayInStepWithTheClock)
{
    auto player = plexa_test::createShownPlayer();
    ASSERT_TRUE(player);
    player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/many_packets.mkv"), 0);
    player->play();
    ASSERT_TRUE(runUntil([&] { return player->currentTime() > 3000; }));
    EXPECT_TRUE(runUntil(
        [&] {
            const int shown = frameNumber(screen(*player));
            // Three frames (120 ms) of slack, since the reader has many packets to get through per
            // frame.
            return shown >= 0 &&
                   std::abs(shown * NumberedFrameMs - player->currentTime()) <= 3 * NumberedFrameMs;
        },
        1000))
        << "frame " << frameNumber(screen(*player)) << " at " << player->currentTime() << " ms";
}

TEST(PlexaPlayer, PlayerBeingDeletedReportsNothing)
{
    bool deleting = false;
    // Incremented by the bool: each event raised while deleting is true adds one.
    int eventsWhileDeleting = 0;
    for (int round = 0; round < 3; ++round) {
        auto player = plexa_test::createShownPlayer();
        ASSERT_TRUE(player);
        // The handler holds the locals by reference; each player is destroyed within its round,
        // while they still exist.
        player->addEventHandler([&](IMediaPlayer2::Event) { eventsWhileDeleting += deleting; });
        player->loadVideo(plexa_test::NumberedClip, 0);
        player->play();
        // Runs of 100, 150 and 200 ms, so deletion meets the player at different points of
        // playback.
        runFor(100 + 50 * round);
        if (round == 1)
            player->setCurrentTime(4000); // deleted mid-seek
        deleting = true;
        // Destroyed while deleting is true, so any event raised during destruction is counted.
        player.reset();
        runFor(50); // anything queued before the deletion must not arrive either
        deleting = false;
    }
    EXPECT_EQ(eventsWhileDeleting, 0);
}

} // namespace
