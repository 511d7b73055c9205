#pragma once
// How many decoded pictures a player keeps: the frame pool is bounded in bytes, not in frames, so
// a 4K or 8K movie holds fewer frames than a 1080p one instead of several gigabytes.
#include <cstdint>

namespace FramePool {

// The RGBA pictures of one player together (1080p: 32 frames, 4K: 8, 8K: the minimum).
constexpr std::int64_t BudgetBytes = std::int64_t{256} << 20;
// One on screen, one due next and one being decoded: fewer and the picture stutters.
constexpr int MinimumFrames = 3;
// The capacity of the player's frame rings.
constexpr int MaximumFrames = 40;
// The largest picture the player takes (8192 x 8192, 256 MB as RGBA): three of them are already
// 768 MB beside what the decoder holds, and larger headers are hostile more often than real.
constexpr std::int64_t MaximumPicturePixels = std::int64_t{8192} * 8192;

std::int64_t rgbaFrameBytes(int width, int height);
// The pool's frame count for pictures of width x height; 0 for a size the player refuses.
int frameCount(int width, int height);

} // namespace FramePool
