/*
 * Allocates the render mode for an internal mode: flat, VR with a headset from createHeadset, or
 * 360° driven by the input handler. Mode2 and any other mode give null.
 */
#include "render_modes.h"

#include "normal_mode.h"
#include "video360_mode.h"
#include "vr_mode.h"

AbstractMode* createRenderMode(IInternalPlayer::Mode mode, CurrentFrameSlot& currentFrame,
                               AbstractInputHandler* input)
{
    switch (mode) {
    case IInternalPlayer::Normal:
        return new NormalMode(currentFrame);
    case IInternalPlayer::VR:
        return new VRMode(currentFrame, createHeadset());
    case IInternalPlayer::Mode3:
        return new Video360Mode(currentFrame, input);
    default:
        return nullptr;
    }
}
