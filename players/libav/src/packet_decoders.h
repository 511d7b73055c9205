#pragma once
// Packets in, frames out: the video decoder fills displayable frames from the free ring, the
// audio decoder fills resampled buffers from the free audio ring.
#include "audio_buffer.h"
#include "frame_rate_meter.h"
#include "frame_ring.h"
#include "video_frame.h"

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class VideoPacketDecoder
{
public:
    VideoPacketDecoder(AVCodecContext* codec, AVRational timeBase, std::int64_t startOffsetUs,
                       FrameRing<AbstractVideoFrame>& freeFrames);
    ~VideoPacketDecoder();

    // Hands a packet to the decoder (null: the input has ended, give out what is held back).
    void send(const AVPacket* packet);
    // The next decoded picture in a frame from the free ring, or null when the decoder has none
    // ready (a picture that finds no free frame is dropped).
    AbstractVideoFrame* receive();
    void flush();

    // Decoding towards a seek target without converting every picture on the way: the next
    // decoded picture is looked at first, and only the one shown is converted.
    bool receivePicture();
    std::int64_t pictureTimeMs() const;
    AbstractVideoFrame* convertPicture();
    // Keeps the picture aside (replacing any kept before) until convertHeld or dropHeld.
    void holdPicture();
    bool hasHeld() const;
    AbstractVideoFrame* convertHeld();
    void dropHeld();
    FrameRateMeter& meter() { return m_meter; }

private:
    AVCodecContext* m_codec;
    AbstractVideoFrame* convert(AVFrame* picture);

    AVFrame* m_picture;
    AVFrame* m_held;
    AVRational m_timeBase;
    std::int64_t m_startOffsetUs;
    FrameRing<AbstractVideoFrame>& m_freeFrames;
    FrameRateMeter m_meter{"VideoPacketDecoder"};
};

class AudioPacketDecoder
{
public:
    AudioPacketDecoder(AVCodecContext* codec, AVRational timeBase, std::int64_t startOffsetUs,
                       FrameRing<AudioBuffer>& freeBuffers, const AudioOutputFormat& format);
    ~AudioPacketDecoder();

    void send(const AVPacket* packet);
    AudioBuffer* receive();
    // After a seek: forget the decoder's state and start the resampler and time base over.
    void reset();
    FrameRateMeter& meter() { return m_meter; }

private:
    bool prepareResampler();

    AVCodecContext* m_codec;
    SwrContext* m_resampler = nullptr;
    FrameRing<AudioBuffer>& m_freeBuffers;
    AudioOutputFormat m_format;
    AVFrame* m_frame;
    std::int64_t m_baseMs = 0;
    bool m_firstFrame = true;
    AVRational m_timeBase;
    std::int64_t m_startOffsetUs;
    // What the resampler was made for; a stream that changes its sound mid-file gets a new one.
    int m_inputRate = 0;
    int m_inputFormat = -1;
    int m_inputChannels = 0;
    FrameRateMeter m_meter{"AudioPacketDecoder"};
};

// Milliseconds of a stream time stamp, counted from the start of the container's time line.
std::int64_t streamTimeMs(std::int64_t timestamp, AVRational timeBase, std::int64_t startOffsetUs);
