/*
 * Exports the factory, which returns a new MotionOnlyPlayer on each call.
 */
#include "motion_only_player.h"
#include "players/module_export.h"

PLAYER_MODULE_EXPORT IMediaPlayer2* Create()
{
    return new MotionOnlyPlayer();
}
