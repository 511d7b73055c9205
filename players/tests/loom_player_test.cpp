// What the Qt Multimedia player does beyond the shared contract suite: its picture on screen,
// files GStreamer cannot play, and the local event loop its synchronous load runs.
#include "picture_summary.h"
#include "player_test_host.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <random>

namespace {

using Event = IMediaPlayer2::Event;
using player_test::EventLog;
using player_test::runUntil;

const QString ThreeSecondClip = QStringLiteral(TEST_CLIP_DIR "/clip_3s.mp4");
const QString TwoSecondClip = QStringLiteral(TEST_CLIP_DIR "/clip_2s.mp4");
const std::vector<Event> LoadEvents = {IMediaPlayer2::Loaded, IMediaPlayer2::LengthChanged};

// 4:3 colour bars in a 12:5 widget: the picture keeps its shape, centred between black bars, from
// square pixels and from pixels twice as wide as high alike.
TEST(QtMultimediaPlayer, ShowsTheClipInItsShapeBetweenBlackBars)
{
    for (const QString& clip :
         {ThreeSecondClip, QStringLiteral(TEST_CLIP_DIR "/clip_wide_pixels.mp4")}) {
        SCOPED_TRACE(qPrintable(clip));
        auto player = player_test::createPlayer("Loom64");
        ASSERT_TRUE(player);
        QWidget* widget = player->videoWidget();
        ASSERT_NE(widget, nullptr);
        widget->resize(480, 200);
        widget->show();
        EXPECT_EQ(player->videoWidth(), 0);
        player->loadVideo(clip, 0);
        player->play();
        ASSERT_TRUE(runUntil([&] { return player->isPlaying() && player->currentTime() > 500; }));
        player->pause();
        ASSERT_TRUE(runUntil([&] { return player->isPaused(); }));
        player->setCurrentTime(1500); // the picture stays up through a paused seek
        player_test::runFor(300);

        const QString file = QStringLiteral(TEST_OUTPUT_DIR "/loom64_widget.png");
        const QImage shot = widget->screen()->grabWindow(widget->winId()).toImage();
        shot.save(file);
        ASSERT_EQ(shot.size(), QSize(480, 200));
        // 267 x 200 in the middle: bright, many colours; black bars either side.
        const QRect area = player_test::pictureArea(shot);
        EXPECT_NEAR(area.left(), 106, 3) << qPrintable(file);
        EXPECT_NEAR(area.width(), 267, 4) << qPrintable(file);
        EXPECT_EQ(area.height(), 200) << qPrintable(file);
        const player_test::PictureSummary picture = player_test::summarisePicture(shot.copy(area));
        EXPECT_GT(picture.brightShare, 0.5) << qPrintable(file);
        EXPECT_GE(picture.colours, 5) << qPrintable(file);
        for (const QPoint corner : {QPoint(2, 2), QPoint(477, 197)})
            EXPECT_LT(shot.pixelColor(corner).value(), 20) << corner.x() << "," << corner.y();
    }
}

// A 16:9 clip (white over grey) whose rotation tag asks for a quarter turn clockwise, in a tall
// widget: 9:16 standing up, the white half on the right (as ffmpeg shows it).
TEST(QtMultimediaPlayer, TurnsThePictureAsItsRotationTagAsks)
{
    auto player = player_test::createPlayer("Loom64");
    ASSERT_TRUE(player);
    QWidget* widget = player->videoWidget();
    widget->resize(240, 400);
    widget->show();
    player->loadVideo(QStringLiteral(PLEXA_CLIP_DIR "/quarter_turn.mp4"), 0);
    player->play();
    ASSERT_TRUE(runUntil([&] { return player->isPlaying() && player->currentTime() > 500; }));
    player->pause();
    ASSERT_TRUE(runUntil([&] { return player->isPaused(); }));
    player_test::runFor(300);
    const QImage shot = widget->screen()->grabWindow(widget->winId()).toImage();
    const QRect area = player_test::pictureArea(shot);
    EXPECT_NEAR(area.left(), 7, 2);
    EXPECT_NEAR(area.width(), 225, 3);
    EXPECT_EQ(area.height(), 400);
    const int middle = area.center().y();
    EXPECT_GT(qGray(shot.pixel(area.left() + 3 * area.width() / 4, middle)), 200);
    EXPECT_NEAR(qGray(shot.pixel(area.left() + area.width() / 4, middle)), 128, 30);
}

TEST(QtMultimediaPlayer, FilesItCannotPlayGiveErrorAndLeaveItUsable)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::mt19937 random(15);
    QByteArray noise(200000, Qt::Uninitialized);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    QByteArray truncated;
    {
        QFile clip(ThreeSecondClip);
        ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
        truncated = clip.read(4000); // the header and hardly any media
    }
    const struct
    {
        const char* name;
        QByteArray content;
    } files[] = {{"empty.mp4", {}},
                 {"noise.mp4", noise},
                 {"text.mp4", "not a movie\n"},
                 {"truncated.mp4", truncated}};

    auto player = player_test::createPlayer("Loom64");
    ASSERT_TRUE(player);
    EventLog log;
    log.attachTo(*player);
    for (const auto& file : files) {
        const QString path = folder.filePath(QLatin1String(file.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.content);
        out.close();
        log.events.clear();
        player->loadVideo(path, 0);
        EXPECT_EQ(log.events, std::vector<Event>{IMediaPlayer2::Error}) << file.name;
        EXPECT_EQ(player->length(), 0) << file.name;
        EXPECT_EQ(player->videoWidth(), 0) << file.name;
        player->play(); // harmless without media
        EXPECT_FALSE(player->isPlaying()) << file.name;
    }
    // A folder is not a file either.
    log.events.clear();
    player->loadVideo(folder.path(), 0);
    EXPECT_EQ(log.events, std::vector<Event>{IMediaPlayer2::Error});

    log.events.clear();
    player->loadVideo(TwoSecondClip, 0);
    EXPECT_EQ(log.events, LoadEvents);
    EXPECT_NEAR(player->length(), 2000, 100);
}

// After the end the player takes a seek (play goes on from there) or a stop (back at 0).
TEST(QtMultimediaPlayer, SeekOrStopAfterTheEnd)
{
    auto player = player_test::createPlayer("Loom64");
    ASSERT_TRUE(player);
    EventLog log;
    log.attachTo(*player);
    player->loadVideo(TwoSecondClip, 0);
    auto playToTheEnd = [&] {
        log.events.clear();
        player->play();
        ASSERT_TRUE(runUntil([&] { return log.contains(IMediaPlayer2::EndReached); }, 15000));
    };
    playToTheEnd();
    player->setCurrentTime(1000);
    EXPECT_EQ(player->currentTime(), 1000);
    player->play();
    std::int64_t lowestMs = player->currentTime();
    ASSERT_TRUE(runUntil([&] {
        lowestMs = std::min(lowestMs, player->currentTime());
        return player->currentTime() > 1300;
    }));
    EXPECT_EQ(lowestMs, 1000) << "playing on from the seek, not from 0";

    playToTheEnd();
    log.events.clear();
    player->stop();
    EXPECT_EQ(log.stateEvents(), std::vector<Event>{IMediaPlayer2::Stopped});
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_TRUE(player->isStopped());
}

// The load waits in a local event loop, so the host's timers run meanwhile. A timer that starts
// another load supersedes the first: one set of load events, for the second file.
TEST(QtMultimediaPlayer, ALoadStartedWhileAnotherWaitsWins)
{
    auto player = player_test::createPlayer("Loom64");
    ASSERT_TRUE(player);
    EventLog log;
    log.attachTo(*player);
    QTimer::singleShot(0, [&] { player->loadVideo(TwoSecondClip, 0); });
    player->loadVideo(ThreeSecondClip, 0);
    EXPECT_EQ(log.events, LoadEvents);
    EXPECT_EQ(player->videoFile(), TwoSecondClip);
    EXPECT_NEAR(player->length(), 2000, 100);
    player->play();
    EXPECT_TRUE(runUntil([&] { return player->currentTime() > 200; }));
}

// ... and a timer that destroys the player (a window closed meanwhile) ends the wait without
// touching the player again.
TEST(QtMultimediaPlayer, DestroyedWhileALoadWaits)
{
    auto player = player_test::createPlayer("Loom64");
    ASSERT_TRUE(player);
    EventLog log;
    log.attachTo(*player);
    IMediaPlayer2* loading = player.get();
    QTimer::singleShot(0, [&] { player.reset(); });
    QElapsedTimer clock;
    clock.start();
    loading->loadVideo(ThreeSecondClip, 0);
    EXPECT_EQ(player, nullptr);
    EXPECT_TRUE(log.events.empty());
    // Not a speed check: a wait left running would only end at the load's 15 s time-out.
    EXPECT_LT(clock.elapsed(), 15000) << "the wait ended with the player";
}

} // namespace
