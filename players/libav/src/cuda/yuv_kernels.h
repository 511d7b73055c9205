#pragma once
// Launches of the GPU colour conversion kernels over a grid from launchGridFor; every thread
// converts one block of up to 2 x 2 pixels (convertNv12Block, convertPlanarBlock).
#include "gpu_path.h"
#include "yuv_to_rgb.h"

#include <cuda_runtime.h>

void launchNv12ToRgba(const ColourMatrix& matrix, const Nv12Planes& source,
                      const RgbaPicture& target, const LaunchGrid& grid, cudaStream_t stream);

void launchYuv420pToRgba(const ColourMatrix& matrix, const PlanarPlanes& source,
                         const RgbaPicture& target, const LaunchGrid& grid, cudaStream_t stream);
