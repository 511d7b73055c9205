/*
 * Per tick: TimeChanged when tickClock says so, any unread length, then each state event.
 */
#include "player_vlc.h"

void PlayerVLC::onTick()
{
    if (tickClock(isPlaying()))
        emitEvent(TimeChanged);
    announceUnreadLength();
    for (Event event : stateEvents())
        emitEvent(event);
}
