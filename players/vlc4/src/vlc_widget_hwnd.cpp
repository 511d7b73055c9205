#include "vlc_widget_hwnd.h"

#include "vlc_shared_api.h"
#include "vlc_video_window.h"

VlcWidgetHWND::VlcWidgetHWND(const Vlc4Api& api) : VlcSessionWidget(api, "--verbose=4")
{
    prepareVlcVideoWindow(*this);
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
