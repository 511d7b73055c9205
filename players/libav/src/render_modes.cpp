#include "render_modes.h"

#include "normal_mode.h"

AbstractMode* createRenderMode(IInternalPlayer::Mode mode, CurrentFrameSlot& currentFrame)
{
    switch (mode) {
    case IInternalPlayer::Normal:
        return new NormalMode(currentFrame);
    default:
        return nullptr;
    }
}
