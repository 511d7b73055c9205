// VR mode with the simulated headset and without any, and the 360° view: what each eye and the
// desktop receive, read back as pictures (saved beside the test for looking at).
#include "player_libav.h"
#include "plexa_test_host.h"
#include "simulated_headset.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

namespace {

using player_test::runFor;
using player_test::runUntil;

// Each test builds a PlayerLibAV directly and pauses it on a still frame of the colour clip, so
// every picture compared below comes from the same paused frame. The test then switches render
// modes and reads the results back as images. average reduces an image or an area of it to mean
// channel levels, and differingShare to the share of pixels that changed; each expectation is a
// bound on one of those two numbers. The headset is chosen only through the environment variable
// set around the player's creation.
const QString ColourClip = QStringLiteral(TEST_CLIP_DIR "/video_only.mp4");

// Means of the channels on the 0–255 scale; brightness is their plain mean, so a picture of pure
// red at 255 reads 85.
struct Average
{
    double red = 0, green = 0, blue = 0;
    double brightness() const { return (red + green + blue) / 3; }
};

// A null QRect (the default) stands for the whole image. Every second pixel is sampled in both
// directions, so a 200×200 area gives 100×100 = 10000 samples.
Average average(const QImage& image, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    Average result;
    int count = 0;
    // Inclusive bounds, since QRect's bottom() and right() are the last row and column inside it.
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor colour = image.pixelColor(x, y);
            result.red += colour.red();
            result.green += colour.green();
            result.blue += colour.blue();
            ++count;
        }
    }
    result.red /= count;
    result.green /= count;
    result.blue /= count;
    return result;
}

// Share of sampled pixels that differ by more than a few levels.
double differingShare(const QImage& a, const QImage& b)
{
    // b is scaled to a's size, so images of different sizes compare point by point, for instance a
    // 200×200 half of the desktop against a larger eye picture.
    const QImage scaled = b.scaled(a.size());
    int differing = 0;
    int count = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            const QColor p = a.pixelColor(x, y), q = scaled.pixelColor(x, y);
            // A pixel differs when its three channel differences add up to more than 24: 10+10+5 =
            // 25 counts, 8+8+8 = 24 does not.
            differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                             std::abs(p.blue() - q.blue()) >
                         24;
            ++count;
        }
    }
    return static_cast<double>(differing) / count;
}

// A player made here rather than through the module file, so the test sees the same simulated
// headset the player uses.
std::unique_ptr<PlayerLibAV> showPausedPlayer(bool vr, QSize size)
{
    // Called before the player and its widget are made.
    player_test::application();
    auto player = std::make_unique<PlayerLibAV>(true, vr);
    player->videoWidget()->resize(size);
    player->videoWidget()->show();
    player->loadVideo(ColourClip, 0);
    player->play();
    // The wait's result is not checked; a player that never gets going is caught by the picture
    // checks instead.
    runUntil([&] { return player->currentTime() > 500; });
    player->pause();
    // 200 ms of events run after the pause before any picture is read.
    runFor(200);
    return player;
}

QImage desktop(PlayerLibAV& player)
{
    // The cast assumes the video widget is a QGLWidget; grabFrameBuffer reads back what it last
    // drew.
    return static_cast<QGLWidget*>(player.videoWidget())->grabFrameBuffer();
}

TEST(PlexaVr, SimulatedHeadsetGetsBothEyesAndTheDesktopShowsThem)
{
    // Set only around the creation, so the player picks the simulated headset and later tests
    // start without it.
    setenv("ARVENKO_HEADSET", "simulated", 1);
    auto player = showPausedPlayer(true, QSize(400, 200));
    unsetenv("ARVENKO_HEADSET");
    EXPECT_EQ(player->renderMode(), IMediaPlayer2::VR);
    SimulatedHeadset* headset = SimulatedHeadset::current();
    ASSERT_NE(headset, nullptr);
    ASSERT_TRUE(runUntil([&] { return headset->submitCount() >= 4; }));

    const QImage left = headset->submitted(IHeadset::Left);
    const QImage right = headset->submitted(IHeadset::Right);
    left.save(TEST_OUTPUT_DIR "/vr_left_eye.png");
    right.save(TEST_OUTPUT_DIR "/vr_right_eye.png");
    // Each eye's picture is a square of EyeSizePixels.
    ASSERT_EQ(left.size(), QSize(SimulatedHeadset::EyeSizePixels, SimulatedHeadset::EyeSizePixels));
    EXPECT_GT(average(left).brightness(), 40) << "the left eye sees the picture";
    EXPECT_GT(average(right).brightness(), 40) << "the right eye sees the picture";
    // The eyes stand 64 mm apart: the same picture, slightly shifted.
    const double shifted = differingShare(left, right);
    // At least 0.5% must differ, so the eyes are not identical, and under 60%, so they still show
    // the same scene.
    EXPECT_GT(shifted, 0.005);
    EXPECT_LT(shifted, 0.6);

    const QImage shot = desktop(*player);
    shot.save(TEST_OUTPUT_DIR "/vr_desktop.png");
    // The 400×200 desktop splits into two 200×200 halves; each eye's picture is scaled down to its
    // half before the comparison.
    EXPECT_LT(differingShare(shot.copy(0, 0, 200, 200), left), 0.15) << "left half is the left eye";
    EXPECT_LT(differingShare(shot.copy(200, 0, 200, 200), right), 0.15)
        << "right half is the right eye";

    // Turning the head turns what both eyes see.
    headset->setYawDegrees(40);
    // Counts the submissions before the turn and waits for six more, so the pictures read next
    // were drawn after the yaw changed.
    const int submitted = headset->submitCount();
    ASSERT_TRUE(runUntil([&] { return headset->submitCount() >= submitted + 6; }));
    EXPECT_GT(differingShare(headset->submitted(IHeadset::Left), left), 0.2);
}

TEST(PlexaVr, WithoutAHeadsetTheDesktopStillShowsBothEyes)
{
    auto player = showPausedPlayer(false, QSize(400, 200));
    // VR is chosen after loading and without the environment variable, so no simulated headset
    // exists.
    player->setRenderMode(IMediaPlayer2::VR);
    EXPECT_EQ(SimulatedHeadset::current(), nullptr);
    runFor(300);
    const QImage shot = desktop(*player);
    shot.save(TEST_OUTPUT_DIR "/vr_no_headset_desktop.png");
    EXPECT_GT(average(shot, QRect(0, 0, 200, 200)).brightness(), 20);
    EXPECT_GT(average(shot, QRect(200, 0, 200, 200)).brightness(), 20);
    // Selecting it again reuses the same mode (and the same eye pictures).
    player->setRenderMode(IMediaPlayer2::Normal);
    // Going to Normal and back must draw a desktop within 5% of the shot taken before.
    player->setRenderMode(IMediaPlayer2::VR);
    runFor(100);
    EXPECT_LT(differingShare(desktop(*player), shot), 0.05);
}

TEST(Plexa360, DragLooksAroundAndTheWheelZooms)
{
    auto player = showPausedPlayer(false, QSize(320, 240));
    player->setRenderMode(IMediaPlayer2::Video360);
    EXPECT_EQ(player->renderMode(), IMediaPlayer2::Video360);
    runFor(200);
    QWidget* widget = player->videoWidget();
    const QImage ahead = desktop(*player);
    ahead.save(TEST_OUTPUT_DIR "/view360_ahead.png");
    EXPECT_GT(average(ahead).brightness(), 40) << "the picture's middle lies ahead";

    // The event's button is always the left one; buttons gives what is held, which is NoButton on
    // release.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    // Twenty moves of 10 px take the pointer from x = 100 to x = 300 while the button is held.
    send(QEvent::MouseButtonPress, QPoint(100, 120), Qt::LeftButton);
    for (int x = 110; x <= 300; x += 10)
        send(QEvent::MouseMove, QPoint(x, 120), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(300, 120), Qt::NoButton);
    runFor(200);
    const QImage turned = desktop(*player);
    turned.save(TEST_OUTPUT_DIR "/view360_turned.png");
    EXPECT_GT(differingShare(turned, ahead), 0.3) << "a drag of 200 px turns the view by 40°";

    // A move without a pressed button looks nowhere new.
    send(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    runFor(100);
    // Under 2% of the picture may change from the move without a button.
    EXPECT_LT(differingShare(desktop(*player), turned), 0.02);

    // An angle delta of 360 in Qt's eighths of a degree is 45°, three notches of 120.
    QWheelEvent wheel(QPointF(160, 120), QPointF(160, 120), QPoint(), QPoint(0, 360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    runFor(200);
    const QImage zoomed = desktop(*player);
    zoomed.save(TEST_OUTPUT_DIR "/view360_zoomed.png");
    EXPECT_GT(differingShare(zoomed, turned), 0.2) << "three wheel notches narrow the view by 15°";
}

} // namespace
