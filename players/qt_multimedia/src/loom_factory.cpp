/*
 * Exports a factory that hands out a Qt Multimedia player only when a media back-end is available,
 * and otherwise logs and returns null. It also exports a frame-rate query that returns 0 for other
 * players.
 */
#include "player_qt_multimedia.h"
#include "players/module_export.h"

#include <QtGlobal>

#include <memory>

PLAYER_MODULE_EXPORT IMediaPlayer2* Create()
{
    auto player = std::make_unique<PlayerQtMultimedia>();
    if (!player->isUsable()) {
        qCritical("PlayerQtMultimedia: Qt Multimedia has no media player back-end here "
                  "(its GStreamer plug-in or GStreamer itself is missing)");
        return nullptr;
    }
    return player.release();
}

PLAYER_MODULE_EXPORT double PlayerFrameRate(IMediaPlayer2* player)
{
    auto* ours = dynamic_cast<PlayerQtMultimedia*>(player);
    return ours ? ours->frameRate() : 0;
}
