#pragma once
// An opened media file: the container, the first video and first audio stream and their
// decoders (the video one on the GPU when asked for and possible).
#include <cstdint>
#include <string>

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;

class MediaSource
{
public:
    MediaSource(const std::string& path, bool hardware);
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    bool isOpen() const { return m_open; }
    bool usesHardware() const { return m_hardwareDevice != nullptr; }
    std::int64_t lengthMs() const { return m_lengthMs; }
    // Where the container's time line starts (µs); frame times are reported from it.
    std::int64_t startOffsetUs() const { return m_startOffsetUs; }
    bool hasAudio() const { return m_hasAudio; }

    AVFormatContext* format() const { return m_format; }
    AVCodecContext* videoCodec() const { return m_videoCodec; }
    AVCodecContext* audioCodec() const { return m_audioCodec; }
    int videoStream() const { return m_videoStream; }
    int audioStream() const { return m_audioStream; }
    int videoWidth() const;
    int videoHeight() const;
    // The video stream's average frames per second as the container tells it; 0 when unknown.
    double frameRate() const;
    // The picture's width over its height on screen (sample aspect ratio applied), and the
    // clockwise turn (a multiple of 90 degrees) its display matrix asks for.
    double displayAspect() const;
    int clockwiseDegrees() const;

private:
    bool open(bool hardware);
    bool setUpHardwareDecoding(const AVCodec* codec);
    bool hardwareDecoderWorks();
    void close();

    std::string m_path;
    bool m_open = false;
    bool m_firstOpen = true;
    std::int64_t m_lengthMs = 0;
    std::int64_t m_startOffsetUs = 0;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_videoCodec = nullptr;
    AVCodecContext* m_audioCodec = nullptr;
    int m_videoStream = -1;
    int m_audioStream = -1;
    bool m_hasAudio = false;
    AVBufferRef* m_hardwareDevice = nullptr;
};
