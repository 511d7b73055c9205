#pragma once
// Launches of the GPU colour conversion kernels; every thread converts one 2 x 2 block.
#include "yuv_to_rgb.h"

#include <cuda_runtime.h>

// Semi-planar 4:2:0 (NV12: a luma plane, then interleaved U V pairs).
void launchNv12ToRgba(const ColourMatrix& matrix, const std::uint8_t* luma, int lumaPitch,
                      const std::uint8_t* chroma, int chromaPitch, std::uint8_t* destination,
                      int destinationPitch, int width, int height, cudaStream_t stream);

// Planar 4:2:0 (separate U and V planes).
void launchYuv420pToRgba(const ColourMatrix& matrix, const std::uint8_t* luma, int lumaPitch,
                         const std::uint8_t* u, const std::uint8_t* v, int chromaPitch,
                         std::uint8_t* destination, int destinationPitch, int width, int height,
                         cudaStream_t stream);
