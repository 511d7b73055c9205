#include "yuv_kernels.h"

namespace {

__global__ void nv12ToRgbaKernel(ColourMatrix matrix, Nv12Planes source, RgbaPicture target)
{
    convertNv12Block(matrix, source, target, blockIdx.x * blockDim.x + threadIdx.x,
                     blockIdx.y * blockDim.y + threadIdx.y);
}

__global__ void yuv420pToRgbaKernel(ColourMatrix matrix, PlanarPlanes source, RgbaPicture target)
{
    convertPlanarBlock(matrix, source, target, blockIdx.x * blockDim.x + threadIdx.x,
                       blockIdx.y * blockDim.y + threadIdx.y);
}

// Every launch covers the picture with `grid`; an empty picture launches nothing.
template <typename Planes>
void launch(void (*kernel)(ColourMatrix, Planes, RgbaPicture), const ColourMatrix& matrix,
            const Planes& source, const RgbaPicture& target, const LaunchGrid& grid,
            cudaStream_t stream)
{
    if (grid.blocksX == 0 || grid.blocksY == 0)
        return;
    kernel<<<dim3(grid.blocksX, grid.blocksY), dim3(grid.threadsX, grid.threadsY), 0, stream>>>(
        matrix, source, target);
}

} // namespace

void launchNv12ToRgba(const ColourMatrix& matrix, const Nv12Planes& source,
                      const RgbaPicture& target, const LaunchGrid& grid, cudaStream_t stream)
{
    launch(nv12ToRgbaKernel, matrix, source, target, grid, stream);
}

void launchYuv420pToRgba(const ColourMatrix& matrix, const PlanarPlanes& source,
                         const RgbaPicture& target, const LaunchGrid& grid, cudaStream_t stream)
{
    launch(yuv420pToRgbaKernel, matrix, source, target, grid, stream);
}
