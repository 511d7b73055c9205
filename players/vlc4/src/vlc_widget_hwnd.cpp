#include "vlc_widget_hwnd.h"

#include "vlc_shared_api.h"

VlcWidgetHWND::VlcWidgetHWND(const Vlc4Api& api) : VlcSessionWidget(api, "--verbose=4")
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

VlcWidgetHWND::~VlcWidgetHWND()
{
    // libvlc may draw into the window until its player is gone.
    m_session.close();
}

void VlcWidgetHWND::attachOutput(libvlc_media_player_t* player)
{
    setVlcVideoWindow(m_session.api(), player, winId());
}
