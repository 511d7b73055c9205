// Builds without the CUDA toolkit: every picture is converted in software.
#include "video_frame_builders.h"

#include "media_source.h"
#include "sws_video_frame.h"

#include <ostra/log.h>

std::unique_ptr<IVideoFrameBuilder> createVideoFrameBuilder(bool hardware, const MediaSource&)
{
    if (hardware)
        Ostra::logWarning(
            "Player built without the CUDA converter. Software converter will be used.");
    return std::make_unique<SwsVideoFrameBuilder>();
}
