// Strand3_64's sound through a private PulseAudio null sink: at the end of the media the player
// is made ready to play again without the film's start being heard. The numbered clip plays
// 440 Hz for 5 s, then 1760 Hz up to its end at 10 s.
#include "player_test_host.h"
#include "sink_recorder.h"
#include "vlc_plugin_pin.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstdlib>

namespace {

using player_test::runUntil;

TEST(Strand3Sound, AtTheEndThePlayerIsReadyAgainWithoutASoundOfTheStart)
{
    player_test::keepVlcPluginsLoaded();
    setenv("ARVENKO_VLC_OPTIONS", "--aout=pulse", 1);
    player_test::SinkRecorder recorder;
    ASSERT_TRUE(recorder.started());
    auto player = player_test::createPlayer("Strand3_64");
    ASSERT_TRUE(player);
    player_test::EventLog log;
    log.attachTo(*player);
    const auto sounds = [&recorder](double frequency) {
        return runUntil([&] {
            const std::size_t now = recorder.collect();
            return now > player_test::Window &&
                   recorder.amplitude(frequency, now - player_test::Window, player_test::Window) >
                       0.1;
        });
    };
    player->loadVideo(QStringLiteral(PLEXA_CLIP_DIR "/numbered.mp4"), 0);
    player->setVolume(1.0f);
    ASSERT_TRUE(sounds(440)) << "the start";
    player->setCurrentTime(7000);
    ASSERT_TRUE(sounds(1760)) << "the last seconds";
    ASSERT_TRUE(runUntil([&] { return log.contains(IMediaPlayer2::EndReached); }, 15000));
    // The position stays at the end while the player gets ready; the next play starts over.
    EXPECT_GT(player->currentTime(), 9000);
    ASSERT_TRUE(runUntil([&] { return log.stateEvents().back() == IMediaPlayer2::Paused; }));
    const std::size_t end = recorder.runAndCollect(1500);

    std::string map = player_test::soundMap(recorder, end);
    map.erase(0, map.find_first_not_of('.'));
    map.erase(map.find_last_not_of('.') + 1);
    // The start, then the last seconds (cut short where libvlc ends with sound still queued),
    // and nothing of the start again.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[o.]*[bn][n.]*$"))
                    .match(QString::fromStdString(map))
                    .hasMatch())
        << "sound by 50 ms windows: " << map;

    player->play();
    EXPECT_TRUE(runUntil([&] { return player->isPlaying(); }));
    EXPECT_LT(player->currentTime(), 1000);
}

} // namespace
