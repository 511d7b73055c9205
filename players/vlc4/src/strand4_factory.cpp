/*
 * Two exported entry points each load libvlc 4, wrap one kind of video widget over it in a
 * PlayerVLC, and return null when loading fails or no libvlc instance was made. CreateGL first
 * lets contexts be used off their creating thread and sets a default surface format with a 24-bit
 * depth buffer.
 */
#include "player_vlc.h"
#include "players/module_export.h"
#include "vlc4_loader.h"
#include "vlc_widget_gl.h"
#include "vlc_widget_hwnd.h"

#include <QCoreApplication>
#include <QSurfaceFormat>
#include <QtGlobal>

#include <memory>

namespace {

const QString RequiredVersion = QStringLiteral("4.0.0");

template <typename Widget> IMediaPlayer2* createPlayer()
{
    const Vlc4Api* api = loadVlc4(RequiredVersion);
    if (!api)
        return nullptr;
    auto widget = std::make_unique<Widget>(*api);
    // When no instance exists, the widget is freed by its unique_ptr on return.
    if (!widget->hasInstance())
        return nullptr;
    return new PlayerVLC(std::move(widget));
}

} // namespace

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateGL()
{
    // libvlc renders on its own thread with a context that shares the widget's textures.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    // Set before the widget exists, so that its context and the render context copied from it take
    // this format.
    QSurfaceFormat::setDefaultFormat(format);
    return createPlayer<VlcWidgetGL>();
}

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateHWND()
{
    return createPlayer<VlcWidgetHWND>();
}
