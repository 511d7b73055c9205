#pragma once
// What the Plexa64 player tests share: a player made by the module's factory with its widget on
// screen, and the picture read back from the widget's framebuffer.
#include "player_test_host.h"

#include <QGLWidget>
#include <QImage>

namespace plexa_test {

inline const QString NumberedClip = QStringLiteral(TEST_CLIP_DIR "/numbered.mp4");
constexpr int NumberedFrameMs = 40;

inline std::unique_ptr<IMediaPlayer2> createShownPlayer(const char* factory = "CreateSw",
                                                        QSize size = QSize(320, 240))
{
    auto player = player_test::createPlayer("Plexa64", factory);
    if (!player)
        return nullptr;
    QWidget* widget = player->videoWidget();
    widget->resize(size);
    widget->show();
    player_test::runUntil([&] { return widget->isVisible(); });
    return player;
}

inline QImage screen(IMediaPlayer2& player)
{
    auto* widget = static_cast<QGLWidget*>(player.videoWidget());
    return widget->grabFrameBuffer();
}

// The number a frame of the numbered clip carries in its eight stripes; -1 when a stripe is
// neither clearly bright nor clearly dark (no picture, or a mix of two).
inline int frameNumber(const QImage& shot)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int x = (2 * bit + 1) * shot.width() / 16;
        const int level = qGray(shot.pixel(x, shot.height() / 2));
        if (level > 200)
            number |= 1 << bit;
        else if (level > 50)
            return -1;
    }
    return number;
}

} // namespace plexa_test
