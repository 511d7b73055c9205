#pragma once
// Chooses how a loaded file's pictures become RGBA frames.
#include "video_frame.h"

#include <memory>

class MediaSource;

// The GPU converter only where a hardware player actually decodes on a usable device and the
// kernels read the decoder's pictures (gpuPathFor: its pixel format and, for GPU surfaces, their
// layout); everything else converts in software, GPU surfaces after a copy to system memory (a
// hardware player says why in the log).
std::unique_ptr<IVideoFrameBuilder> createVideoFrameBuilder(bool hardware,
                                                            const MediaSource& source);
