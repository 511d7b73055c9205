// Builds with the CUDA toolkit: the GPU converter where a hardware player decodes on a device.
#include "video_frame_builders.h"

#include "cuda/cuda_video_frame.h"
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
    const int format = source.videoCodec()->pix_fmt;
    if (!CudaVideoFrameBuilder::deviceAvailable()) {
        // A GPU converter without a device would convert nothing.
        Ostra::logWarning("No CUDA device available. Software converter will be used.");
        return std::make_unique<SwsVideoFrameBuilder>();
    }
    if (!CudaVideoFrameBuilder::supports(format)) {
        qWarning(
            "Video format is not supported by CUDA converter. Software converter will be used. %d",
            format);
        return std::make_unique<SwsVideoFrameBuilder>();
    }
    return std::make_unique<CudaVideoFrameBuilder>();
}
