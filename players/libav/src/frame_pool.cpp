/*
 * Sizes the frame pool from a byte budget, clamped to a fixed frame range.
 */
#include "frame_pool.h"

#include <algorithm>

namespace FramePool {

std::int64_t rgbaFrameBytes(int width, int height)
{
    // Computed in 64 bits, so large sizes cannot overflow int.
    return std::int64_t{width} * height * 4;
}

int frameCount(int width, int height)
{
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > MaximumPicturePixels)
        return 0;
    // For 1920x1080: 268435456 / 8294400 = 32 frames.
    const std::int64_t fitting = BudgetBytes / rgbaFrameBytes(width, height);
    return static_cast<int>(std::clamp<std::int64_t>(fitting, MinimumFrames, MaximumFrames));
}

} // namespace FramePool
