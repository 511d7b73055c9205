#include "player_vlc.h"
#include "players/module_export.h"
#include "vlc_runtime.h"

#include <QCoreApplication>
#include <QSurfaceFormat>
#include <QtGlobal>

#include <memory>

// Builds the player for the host. It sets Qt's OpenGL attribute and a default surface format with
// a 24-bit depth buffer, then discovers, checks and loads VLC. Each failure returns null, and the
// library is closed when the version is missing or unsupported. PlayerFrameRate answers 0 for any
// player not made here.
PLAYER_MODULE_EXPORT IMediaPlayer2* Create()
{
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);

    VlcInstallation installation = discoverVlc();
    if (installation.version.isNotFound()) {
        qCritical("VLC seems to be not installed, version not found");
        closeVlc(installation);
        return nullptr;
    }
    if (!isSupportedVlcVersion(installation.version)) {
        qCritical("Installed VLC version is not supported %s",
                  qUtf8Printable(vlcVersionText(installation.version)));
        closeVlc(installation);
        return nullptr;
    }
    const VlcApi* api = loadVlc(installation);
    if (!api)
        return nullptr;
    auto player = std::make_unique<PlayerVLC>(*api);
    // The unique_ptr deletes an unusable player on this return.
    if (!player->isUsable())
        return nullptr;
    return player.release();
}

PLAYER_MODULE_EXPORT double PlayerFrameRate(IMediaPlayer2* player)
{
    auto* ours = dynamic_cast<PlayerVLC*>(player);
    return ours ? ours->frameRate() : 0;
}
