#pragma once
// The render mode object for each player mode (null for a mode without one).
#include "internal_player.h"

AbstractMode* createRenderMode(IInternalPlayer::Mode mode, CurrentFrameSlot& currentFrame);
