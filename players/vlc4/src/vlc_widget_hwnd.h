#pragma once
// libvlc draws the video into this plain widget's own native window.
#include "vlc_session.h"

#include <QWidget>

class VlcWidgetHWND : public QWidget, public VlcSessionWidget
{
public:
    explicit VlcWidgetHWND(const Vlc4Api& api);
    ~VlcWidgetHWND() override;

    QWidget* widget() override { return this; }

protected:
    void attachOutput(libvlc_media_player_t* player) override;
};
