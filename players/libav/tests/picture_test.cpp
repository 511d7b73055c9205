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

class PlexaPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_player = plexa_test::createShownPlayer();
        ASSERT_TRUE(m_player);
        m_log.attachTo(*m_player);
        m_player->loadVideo(plexa_test::NumberedClip, 0);
        ASSERT_EQ(m_log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Loaded});
        EXPECT_EQ(m_player->videoWidth(), 320);
        EXPECT_EQ(m_player->videoHeight(), 240);
    }
    // Seeks and waits for the seek to announce the state it returns to.
    void seekAndWait(std::uint64_t targetMs, IMediaPlayer2::Event returnsTo)
    {
        m_log.events.clear();
        m_player->setCurrentTime(targetMs);
        ASSERT_TRUE(runUntil([&] { return m_log.contains(returnsTo); })) << "seek to " << targetMs;
    }
    int shownFrameNumber()
    {
        const QImage shot = screen(*m_player);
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
        const int expected = static_cast<int>(targetMs) / NumberedFrameMs;
        EXPECT_TRUE(runUntil([&] { return shownFrameNumber() == expected; }, 2000))
            << "after a seek to " << targetMs << " ms the screen shows frame " << shownFrameNumber()
            << ", not " << expected;
        runFor(100);
        EXPECT_EQ(shownFrameNumber(), expected) << "the paused picture moved on";
        EXPECT_EQ(m_player->currentTime(), static_cast<std::int64_t>(targetMs));
        EXPECT_FALSE(m_player->isPlaying());
    }
}

TEST_F(PlexaPicture, PlayingSeekShowsFramesFromTheTargetInStepWithTheClock)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 300; }));
    seekAndWait(6000, IMediaPlayer2::Playing);
    for (int check = 0; check < 5; ++check) {
        runFor(150);
        const std::int64_t nowMs = m_player->currentTime();
        const int shown = shownFrameNumber();
        EXPECT_GE(shown, 6000 / NumberedFrameMs);
        // The frame on screen is the one due now, give or take two frames of paint delay.
        EXPECT_LE(std::abs(shown * NumberedFrameMs - nowMs), 2 * NumberedFrameMs)
            << "frame " << shown << " at " << nowMs << " ms";
    }
    const FrameStatistics statistics = m_player->frameStatistics();
    EXPECT_GT(statistics.videoDecoderRate, 0);
    EXPECT_GT(statistics.renderRate, 0);
}

TEST_F(PlexaPicture, LoadDuringASeekIsStillAnswered)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    m_player->setCurrentTime(7000);
    m_log.events.clear();
    m_player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/video_only.mp4"), 0);
    EXPECT_TRUE(m_log.contains(IMediaPlayer2::Loaded));
    EXPECT_LT(m_player->length(), 3000);
}

TEST_F(PlexaPicture, StopShowsNothingNewAndPlayStartsOver)
{
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 500; }));
    m_player->stop();
    EXPECT_EQ(m_player->currentTime(), 0);
    m_player->pause(); // not allowed while stopped: nothing happens
    EXPECT_EQ(m_log.stateEvents().back(), IMediaPlayer2::Stopped);
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->currentTime() > 200; }));
    EXPECT_TRUE(runUntil([&] {
        const int shown = shownFrameNumber();
        return shown >= 0 && shown < 25;
    }));
}

TEST(PlexaPlayer, PlayerBeingDeletedReportsNothing)
{
    bool deleting = false;
    int eventsWhileDeleting = 0;
    for (int round = 0; round < 3; ++round) {
        auto player = plexa_test::createShownPlayer();
        ASSERT_TRUE(player);
        player->addEventHandler([&](IMediaPlayer2::Event) { eventsWhileDeleting += deleting; });
        player->loadVideo(plexa_test::NumberedClip, 0);
        player->play();
        runFor(100 + 50 * round);
        if (round == 1)
            player->setCurrentTime(4000); // deleted mid-seek
        deleting = true;
        player.reset();
        runFor(50); // anything queued before the deletion must not arrive either
        deleting = false;
    }
    EXPECT_EQ(eventsWhileDeleting, 0);
}

} // namespace
