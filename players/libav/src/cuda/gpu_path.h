#pragma once
// Which decoded pictures the GPU kernels convert, and how a launch covers a picture. Everything
// here is plain host code (no CUDA): the builder choice, the converter and the tests share it.
//
// The kernels read 8-bit 4:2:0 only: NV12 surfaces from the GPU decoder and planar YUV 4:2:0 in
// host memory. The decoder's surfaces can hold other layouts (10/12-bit P010/P016, 4:4:4) under
// the same AV_PIX_FMT_CUDA format; those, and every other format, go through the software
// converter (surfaces are first copied to system memory).
struct AVCodecContext;
struct AVFrame;

enum class GpuPath
{
    Nv12Surface, // AV_PIX_FMT_CUDA whose surfaces are NV12
    PlanarHost,  // AV_PIX_FMT_YUV420P in host memory
    Software,    // anything else: libswscale (after a transfer to system memory for surfaces)
};

// `pixelFormat` is the picture's (or decoder's) format, `surfaceFormat` the layout of its
// hardware surfaces (AV_PIX_FMT_NONE when it has none or it is unknown).
GpuPath gpuPathFor(int pixelFormat, int surfaceFormat);
GpuPath gpuPathFor(const AVFrame& picture);

// The surface layout an opened decoder delivers: its hardware frame pool's, or (before the pool
// exists) NV12 for the 8-bit 4:2:0 streams the GPU decoder outputs that way; AV_PIX_FMT_NONE
// when it cannot be told.
int surfaceFormatOf(const AVCodecContext& decoder);

// A kernel launch: every thread converts one 2 x 2 block of the picture, the last column and
// row of blocks being narrower or lower on odd sizes.
struct LaunchGrid
{
    unsigned blocksX = 0;
    unsigned blocksY = 0;
    unsigned threadsX = 0;
    unsigned threadsY = 0;
};
// Enough blocks of threads to cover a width x height picture (no blocks for an empty one).
LaunchGrid launchGridFor(int width, int height);
