// Builds with the CUDA toolkit: the GPU converter where a hardware player decodes on a device.
#include "video_frame_builders.h"

#include "cuda/cuda_video_frame.h"
#include "cuda/gpu_path.h"
#include "media_source.h"
#include "sws_video_frame.h"

#include <ostra/log.h>

#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
}

std::unique_ptr<IVideoFrameBuilder> createVideoFrameBuilder(bool hardware,
                                                            const MediaSource& source)
{
    if (!hardware)
        return std::make_unique<SwsVideoFrameBuilder>();
    const AVCodecContext& decoder = *source.videoCodec();
    if (!CudaVideoFrameBuilder::deviceAvailable()) {
        // A GPU converter without a device would convert nothing.
        Ostra::logWarning("No CUDA device available. Software converter will be used.");
        return std::make_unique<SwsVideoFrameBuilder>();
    }
    // GPU surfaces of a layout the kernels do not read (10-bit, 4:4:4) would come out garbled:
    // the software converter takes them from system memory instead.
    if (gpuPathFor(decoder.pix_fmt, surfaceFormatOf(decoder)) == GpuPath::Software) {
        qWarning(
            "Video format is not supported by CUDA converter. Software converter will be used. %d",
            decoder.pix_fmt);
        if (decoder.pix_fmt == AV_PIX_FMT_CUDA)
            Ostra::logWarning("GPU surfaces of format %d are converted in software",
                              surfaceFormatOf(decoder));
        return std::make_unique<SwsVideoFrameBuilder>();
    }
    return std::make_unique<CudaVideoFrameBuilder>();
}
