#pragma once
// The player over an installed VLC 4: one class for both video widgets. Each tick reports what
// changed of libvlc's time, an unread length and the state.
#include "vlc_player_base.h"

class PlayerVLC : public VlcPlayerBase
{
public:
    explicit PlayerVLC(std::unique_ptr<IVlcWidget> widget) : VlcPlayerBase(std::move(widget)) {}

private:
    void onTick() override;
};
