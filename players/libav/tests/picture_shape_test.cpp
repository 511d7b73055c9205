// The flat picture in its display shape, read back from the widget's framebuffer: letterboxed in
// black, the sample aspect ratio and the rotation tag applied; and the first picture on screen
// as soon as a file is loaded.
#include "picture_summary.h"
#include "plexa_test_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using player_test::runUntil;

bool near(const QRect& a, const QRect& b, int slack)
{
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

std::string describe(const QRect& r)
{
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

// The clips are white over grey: where the white half ends up shows the turn.
enum class WhiteHalf
{
    Top,
    Right
};

TEST(PlexaPictureShape, PictureKeepsItsDisplayShapeLetterboxedInBlack)
{
    const struct
    {
        const char* file;
        QSize widget;
        QRect picture;
        WhiteHalf white;
    } cases[] = {
        // 16:9 in a tall widget: bars above and below.
        {"wide.mp4", {240, 400}, {0, 132, 240, 135}, WhiteHalf::Top},
        // 16:9 in a wider widget: bars left and right.
        {"wide.mp4", {480, 200}, {62, 0, 356, 200}, WhiteHalf::Top},
        // 160 x 180 pixels twice as wide as high: shown 16:9 as well.
        {"wide_pixels.mp4", {240, 400}, {0, 132, 240, 135}, WhiteHalf::Top},
        // A quarter turn clockwise: 9:16 standing up, the top half on the right.
        {"quarter_turn.mp4", {240, 400}, {7, 0, 225, 400}, WhiteHalf::Right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto player = plexa_test::createShownPlayer("CreateSw", c.widget);
        ASSERT_TRUE(player);
        player_test::EventLog log;
        log.attachTo(*player);
        player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/") + c.file, 0);
        ASSERT_TRUE(log.contains(IMediaPlayer2::Loaded));
        player->play();
        ASSERT_TRUE(runUntil([&] { return player->currentTime() > 200; }));
        player->pause();
        QImage shot;
        EXPECT_TRUE(runUntil(
            [&] {
                shot = plexa_test::screen(*player);
                return near(player_test::pictureArea(shot), c.picture, 2);
            },
            3000))
            << "picture " << describe(player_test::pictureArea(shot)) << ", expected "
            << describe(c.picture);
        ASSERT_EQ(shot.size(), c.widget);
        const QRect area = player_test::pictureArea(shot);
        if (area.isEmpty())
            continue;
        const QPoint centre = area.center();
        const QPoint whiteAt = c.white == WhiteHalf::Top
                                   ? QPoint(centre.x(), area.top() + area.height() / 4)
                                   : QPoint(area.left() + 3 * area.width() / 4, centre.y());
        const QPoint greyAt = c.white == WhiteHalf::Top
                                  ? QPoint(centre.x(), area.top() + 3 * area.height() / 4)
                                  : QPoint(area.left() + area.width() / 4, centre.y());
        EXPECT_GT(qGray(shot.pixel(whiteAt)), 200);
        EXPECT_NEAR(qGray(shot.pixel(greyAt)), 128, 30);
    }
}

TEST(PlexaPictureShape, FirstPictureShowsAfterLoadWithoutPlay)
{
    auto player = plexa_test::createShownPlayer();
    ASSERT_TRUE(player);
    player_test::EventLog log;
    log.attachTo(*player);
    player_test::runFor(200); // the widget is up and painting
    player->loadVideo(QStringLiteral(TEST_CLIP_DIR "/yuv420p.mkv"), 0);
    ASSERT_EQ(log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Loaded});
    // The test picture's colour bars, not a black widget.
    EXPECT_TRUE(runUntil(
        [&] {
            const player_test::PictureSummary picture =
                player_test::summarisePicture(plexa_test::screen(*player));
            return picture.brightShare > 0.3 && picture.colours >= 5;
        },
        3000));
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(log.stateEvents(), std::vector<IMediaPlayer2::Event>{IMediaPlayer2::Loaded});
}

} // namespace
