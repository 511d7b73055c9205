#pragma once
// The render mode object for each player mode (null for a mode without one).
#include "internal_player.h"

// Normal: the flat picture; VR: the headset named by "ARVENKO_HEADSET"; 3 (the contract's
// Video360): the 360° view, looked around with the widget's mouse input.
AbstractMode* createRenderMode(IInternalPlayer::Mode mode, CurrentFrameSlot& currentFrame,
                               AbstractInputHandler* input);
