/*
 * The exported creators each return a new player: software, hardware, or hardware with VR.
 * PlayerFrameRate gives 0 for any player not made here.
 */
#include "player_libav.h"

#include "players/module_export.h"

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateSw()
{
    return new PlayerLibAV(false, false);
}

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateHw()
{
    return new PlayerLibAV(true, false);
}

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateHwVr()
{
    return new PlayerLibAV(true, true);
}

PLAYER_MODULE_EXPORT double PlayerFrameRate(IMediaPlayer2* player)
{
    auto* ours = dynamic_cast<PlayerLibAV*>(player);
    return ours ? ours->frameRate() : 0;
}
