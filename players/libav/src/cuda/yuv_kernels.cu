#include "yuv_kernels.h"

namespace {

__global__ void nv12ToRgbaKernel(ColourMatrix matrix, const std::uint8_t* luma, int lumaPitch,
                                 const std::uint8_t* chroma, int chromaPitch,
                                 std::uint8_t* destination, int destinationPitch, int width, int height)
{
    const int x = (blockIdx.x * blockDim.x + threadIdx.x) * 2;
    const int y = (blockIdx.y * blockDim.y + threadIdx.y) * 2;
    if (x + 1 >= width || y + 1 >= height)
        return;
    const std::uint8_t* pair = chroma + (y / 2) * chromaPitch + x;
    convertBlock2x2(matrix, luma, lumaPitch, pair[0], pair[1], destination, destinationPitch, x, y);
}

__global__ void yuv420pToRgbaKernel(ColourMatrix matrix, const std::uint8_t* luma, int lumaPitch,
                                    const std::uint8_t* u, const std::uint8_t* v, int chromaPitch,
                                    std::uint8_t* destination, int destinationPitch, int width, int height)
{
    const int x = (blockIdx.x * blockDim.x + threadIdx.x) * 2;
    const int y = (blockIdx.y * blockDim.y + threadIdx.y) * 2;
    if (x + 1 >= width || y + 1 >= height)
        return;
    const int chromaIndex = (y / 2) * chromaPitch + x / 2;
    convertBlock2x2(matrix, luma, lumaPitch, u[chromaIndex], v[chromaIndex], destination,
                    destinationPitch, x, y);
}

dim3 blocks(int width, int height, dim3 threads)
{
    return dim3((width / 2 + threads.x - 1) / threads.x, (height / 2 + threads.y - 1) / threads.y);
}

} // namespace

void launchNv12ToRgba(const ColourMatrix& matrix, const std::uint8_t* luma, int lumaPitch,
                      const std::uint8_t* chroma, int chromaPitch, std::uint8_t* destination,
                      int destinationPitch, int width, int height, cudaStream_t stream)
{
    const dim3 threads(32, 2);
    nv12ToRgbaKernel<<<blocks(width, height, threads), threads, 0, stream>>>(
        matrix, luma, lumaPitch, chroma, chromaPitch, destination, destinationPitch, width, height);
}

void launchYuv420pToRgba(const ColourMatrix& matrix, const std::uint8_t* luma, int lumaPitch,
                         const std::uint8_t* u, const std::uint8_t* v, int chromaPitch,
                         std::uint8_t* destination, int destinationPitch, int width, int height,
                         cudaStream_t stream)
{
    const dim3 threads(32, 2);
    yuv420pToRgbaKernel<<<blocks(width, height, threads), threads, 0, stream>>>(
        matrix, luma, lumaPitch, u, v, chromaPitch, destination, destinationPitch, width, height);
}
