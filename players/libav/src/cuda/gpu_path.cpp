/*
 * Decides the conversion path for a picture or a decoder from its pixel format and, for CUDA
 * frames, the layout of its surfaces. It also sizes kernel launches in which each thread covers
 * one 2 x 2 pixel block.
 */
#include "gpu_path.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
}

namespace {

// A block of 32 x 2 threads covers 64 x 4 pixels.
constexpr unsigned ThreadsX = 32;
constexpr unsigned ThreadsY = 2;

int surfaceFormatOf(const AVBufferRef* frames)
{
    // A hardware frame pool's data is an AVHWFramesContext, whose sw_format is the surface layout.
    return frames ? reinterpret_cast<const AVHWFramesContext*>(frames->data)->sw_format
                  : AV_PIX_FMT_NONE;
}

unsigned blocksToCover(int pixels, unsigned threads)
{
    // Odd sizes round up: 1081 pixels make 541 pairs, which need 17 blocks of 32 threads.
    const unsigned pairs = (static_cast<unsigned>(pixels) + 1) / 2;
    return (pairs + threads - 1) / threads;
}

} // namespace

GpuPath gpuPathFor(int pixelFormat, int surfaceFormat)
{
    if (pixelFormat == AV_PIX_FMT_CUDA)
        return surfaceFormat == AV_PIX_FMT_NV12 ? GpuPath::Nv12Surface : GpuPath::Software;
    return pixelFormat == AV_PIX_FMT_YUV420P ? GpuPath::PlanarHost : GpuPath::Software;
}

GpuPath gpuPathFor(const AVFrame& picture)
{
    return gpuPathFor(picture.format, surfaceFormatOf(picture.hw_frames_ctx));
}

int surfaceFormatOf(const AVCodecContext& decoder)
{
    if (decoder.hw_frames_ctx)
        return surfaceFormatOf(decoder.hw_frames_ctx);
    // Without a pool, only a decoder set to output CUDA frames can be judged, from its software
    // format.
    if (decoder.pix_fmt != AV_PIX_FMT_CUDA)
        return AV_PIX_FMT_NONE;
    switch (decoder.sw_pix_fmt) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_NV12:
        return AV_PIX_FMT_NV12;
    default:
        return AV_PIX_FMT_NONE;
    }
}

LaunchGrid launchGridFor(int width, int height)
{
    // A zero or negative size yields a grid with all counts zero.
    if (width <= 0 || height <= 0)
        return {};
    return {blocksToCover(width, ThreadsX), blocksToCover(height, ThreadsY), ThreadsX, ThreadsY};
}
