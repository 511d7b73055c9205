// The frame pool's size by picture size: bounded in bytes, never below three frames, and no pool
// at all for pictures larger than the player takes.
#include "frame_pool.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePool, FrameCountFollowsTheByteBudget)
{
    const struct
    {
        int width;
        int height;
        int frames;
    } cases[] = {
        {320, 240, 40},                       // small pictures: the rings' capacity
        {1920, 1080, 32},                     // 8.3 MB each
        {3840, 2160, 8},                      // 33 MB each
        {7680, 4320, 3},                      // 133 MB each: only the minimum fits
        {8192, 8192, 3},                      // the largest picture taken
        {8193, 8192, 0},                      // one column more: refused
        {16384, 16384, 0}, {65535, 65535, 0}, // the area overflows 32 bits
        {0, 240, 0},       {320, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FramePool::frameCount(c.width, c.height), c.frames)
            << c.width << " x " << c.height;
        if (c.frames > FramePool::MinimumFrames && c.frames < FramePool::MaximumFrames) {
            EXPECT_LE(c.frames * FramePool::rgbaFrameBytes(c.width, c.height),
                      FramePool::BudgetBytes);
        }
    }
}

} // namespace
