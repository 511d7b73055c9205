#pragma once
// Chooses how a loaded file's pictures become RGBA frames.
#include "video_frame.h"

#include <memory>

class MediaSource;

// The GPU converter only where a hardware player actually decodes on a usable device and the
// converter takes the decoder's pixel format; everything else converts in software (a hardware
// player says why in the log).
std::unique_ptr<IVideoFrameBuilder> createVideoFrameBuilder(bool hardware,
                                                            const MediaSource& source);
