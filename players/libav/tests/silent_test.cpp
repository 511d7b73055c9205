// Playback with no sound output at all (the sound server unreachable): the picture plays on the
// clock and the sound is dropped, past the point where undrained sound would stop the reader.
#include "plexa_test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using player_test::runUntil;

TEST(PlexaWithoutSoundOutput, PictureKeepsPaceWithTheClockPastFiveSeconds)
{
    // Every test runs in a process of its own, so the sound system has not looked yet.
    setenv("PULSE_SERVER", "unix:/nonexistent/arvenko-no-sound", 1);
    setenv("ALSA_CONFIG_PATH", TEST_OUTPUT_DIR "/no_alsa.conf", 1); // no ALSA devices either
    auto player = plexa_test::createShownPlayer();
    ASSERT_TRUE(player);
    player_test::EventLog log;
    log.attachTo(*player);
    player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/numbered_long.mp4"), 0);
    ASSERT_EQ(log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Loaded});
    player->setVolume(1.0f);
    player->play();
    ASSERT_TRUE(runUntil([&] { return player->currentTime() > 5500; }, 15000));
    for (int check = 0; check < 5; ++check) {
        player_test::runFor(200);
        const std::int64_t nowMs = player->currentTime();
        const int shown = plexa_test::frameNumber(plexa_test::screen(*player));
        EXPECT_LE(std::abs(shown * plexa_test::NumberedFrameMs - nowMs),
                  3 * plexa_test::NumberedFrameMs)
            << "frame " << shown << " on screen at " << nowMs << " ms";
    }
    EXPECT_TRUE(player->isPlaying());
}

} // namespace
