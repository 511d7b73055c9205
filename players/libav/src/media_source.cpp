/*
 * Opens a media file with FFmpeg, picks its first video stream that is not an attached picture and
 * its first audio stream, and opens a decoder for each. A hardware open asks for CUDA decoding and
 * test-decodes a few packets; if any step fails, the constructor opens again with the software
 * decoder, and if that fails too everything is closed so isOpen reports false. The CUDA pixel
 * format is kept in a global that the decoder's format callback reads, and the first open writes
 * FFmpeg's stream description into the log by catching FFmpeg's log output. The accessors derive
 * picture size, frame rate, display aspect, rotation and length from the open contexts.
 */
#include "media_source.h"

#include <ostra/log.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
}

namespace {

// The pixel format the GPU decoder must deliver (AV_PIX_FMT_NONE when none).
std::atomic<int> g_hardwarePixelFormat{AV_PIX_FMT_NONE};

// Format callback for the hardware decoder: takes the recorded CUDA format if it is in FFmpeg's
// list, which ends with AV_PIX_FMT_NONE, and otherwise returns none.
AVPixelFormat chooseHardwareFormat(AVCodecContext*, const AVPixelFormat* offered)
{
    for (const AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == g_hardwarePixelFormat)
            return *format;
    }
    return AV_PIX_FMT_NONE;
}

// FFmpeg's description of the streams, collected from its log into ours.
std::mutex g_dumpMutex;
std::string g_dumpText;

// Messages more detailed than verbose are dropped; each message is cut to 511 characters before it
// is appended.
void collectDump(void*, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_VERBOSE)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    g_dumpText += line;
}

// The process-wide log callback is swapped only for the dump and put back right after; the mutex
// keeps two dumps from mixing their text.
void dumpStreams(AVFormatContext* format, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_dumpMutex);
    g_dumpText.clear();
    av_log_set_callback(collectDump);
    av_dump_format(format, 0, path.c_str(), 0);
    av_log_set_callback(av_log_default_callback);
    Ostra::logText(Ostra::LogLevel::Always, g_dumpText);
}

// Half the CPU count, kept between 2 and 6: 16 CPUs give 6, 2 CPUs give 2.
int decoderThreads()
{
    return std::clamp(av_cpu_count() / 2, 2, 6);
}

// A local path that names something other than a regular file (a FIFO, a device, a folder).
// Opening a FIFO to read waits for a writer, for ever if none comes: such a file is refused
// before it is opened. URLs of other protocols are left to FFmpeg.
bool isNonRegularLocalFile(const std::string& path)
{
    // FFmpeg names plain paths without a scheme as the file protocol, so these reach the check
    // too.
    const char* protocol = avio_find_protocol_name(path.c_str());
    if (!protocol || std::strcmp(protocol, "file") != 0)
        return false;
    // A "file:" prefix is removed so the filesystem sees the bare path.
    std::string local = path;
    if (local.rfind("file:", 0) == 0)
        local.erase(0, 5);
    std::error_code error;
    const auto status = std::filesystem::status(local, error);
    // A path that cannot be examined or does not exist is left to FFmpeg to report.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

} // namespace

MediaSource::MediaSource(const std::string& path, bool hardware) : m_path(path)
{
    Ostra::logWrite(Ostra::LogLevel::Always, "Loading video: %s", path.c_str());
    // open() closes first, so the software attempt starts from nothing left over by the failed
    // hardware one.
    if (open(hardware) || (hardware && open(false)))
        return;
    close();
    Ostra::logError("Failed to load video!");
}

MediaSource::~MediaSource()
{
    close();
}

int MediaSource::videoWidth() const
{
    return m_videoCodec ? m_videoCodec->width : 0;
}

double MediaSource::frameRate() const
{
    if (!m_format || m_videoStream < 0)
        return 0;
    // An average rate of 0/0 gives 0; 30000/1001 gives about 29.97.
    const AVRational rate = m_format->streams[m_videoStream]->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

int MediaSource::videoHeight() const
{
    return m_videoCodec ? m_videoCodec->height : 0;
}

double MediaSource::displayAspect() const
{
    const int width = videoWidth();
    const int height = videoHeight();
    if (width <= 0 || height <= 0)
        return 0.0;
    // Width scaled by the sample aspect over height: 720 x 576 with 16/15 gives 768 / 576, about
    // 1.333; an unknown sample aspect counts as square.
    AVRational sampleAspect =
        av_guess_sample_aspect_ratio(m_format, m_format->streams[m_videoStream], nullptr);
    if (sampleAspect.num <= 0 || sampleAspect.den <= 0)
        sampleAspect = AVRational{1, 1};
    return static_cast<double>(width) * av_q2d(sampleAspect) / height;
}

int MediaSource::clockwiseDegrees() const
{
    if (!m_format || m_videoStream < 0)
        return 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(
        m_format->streams[m_videoStream], AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix turns counterclockwise; the picture is shown turned the other way round.
    const double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise))
        return 0;
    // Rounded to whole quarter turns and wrapped into 0..270: a matrix turning -90 degrees gives
    // 90, one turning 90 gives 270.
    const long quarters = std::lround(-counterclockwise / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

// Each FFmpeg free call nulls its pointer, so close can run again on a closed source.
void MediaSource::close()
{
    avcodec_free_context(&m_videoCodec);
    avcodec_free_context(&m_audioCodec);
    avformat_close_input(&m_format);
    av_buffer_unref(&m_hardwareDevice);
    m_videoStream = -1;
    m_audioStream = -1;
    m_hasAudio = false;
    m_open = false;
}

bool MediaSource::open(bool hardware)
{
    // Cleared before anything else so the format callback cannot pick up the format of an earlier
    // hardware attempt.
    g_hardwarePixelFormat = AV_PIX_FMT_NONE;
    close();
    if (isNonRegularLocalFile(m_path)) {
        Ostra::logError("Not a regular file: %s", m_path.c_str());
        return false;
    }
    int result = avformat_open_input(&m_format, m_path.c_str(), nullptr, nullptr);
    if (result < 0) {
        Ostra::logError("Failed to open input: %d", result);
        return false;
    }
    result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0) {
        Ostra::logError("Failed to find stream info: %d", result);
        return false;
    }
    // Dumped only on the first attempt, so a software retry does not log the streams again.
    if (m_firstOpen) {
        m_firstOpen = false;
        dumpStreams(m_format, m_path);
    }
    // At most 256 streams are scanned, and the scan stops once both a video and an audio stream
    // are found.
    const unsigned streamCount = std::min(m_format->nb_streams, 256u);
    for (unsigned i = 0; i < streamCount && (m_videoStream < 0 || m_audioStream < 0); ++i) {
        const AVMediaType type = m_format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && m_videoStream < 0 &&
            !(m_format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            m_videoStream = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_AUDIO && m_audioStream < 0)
            m_audioStream = static_cast<int>(i);
    }
    // The player shows pictures: a file without any is not something it can play.
    if (m_videoStream < 0) {
        Ostra::logError("No video stream in the file");
        return false;
    }
    const AVCodecParameters* videoParameters = m_format->streams[m_videoStream]->codecpar;
    const AVCodec* videoDecoder = avcodec_find_decoder(videoParameters->codec_id);
    if (!videoDecoder) {
        Ostra::logError("Failed to find decoder for codec (%d)", videoParameters->codec_id);
        return false;
    }
    m_videoCodec = avcodec_alloc_context3(videoDecoder);
    result = m_videoCodec ? avcodec_parameters_to_context(m_videoCodec, videoParameters)
                          : AVERROR(ENOMEM);
    if (result < 0) {
        Ostra::logError("Failed to copy context parameters: %d", result);
        return false;
    }
    m_videoCodec->pkt_timebase = m_format->streams[m_videoStream]->time_base;
    m_videoCodec->thread_count = decoderThreads();
    // The hardware device must be attached before avcodec_open2; returning false lets the
    // constructor retry without hardware.
    if (hardware && !setUpHardwareDecoding(videoDecoder)) {
        Ostra::logWrite(
            Ostra::LogLevel::Always,
            "Hardware decoder initialization was not successful - software decoder is used.");
        return false;
    }
    result = avcodec_open2(m_videoCodec, videoDecoder, nullptr);
    if (result < 0) {
        Ostra::logError("Failed to open avcodec: %d", result);
        return false;
    }
    // A stream whose parameters lack a size is still accepted if the opened decoder has found one.
    if (videoParameters->width <= 0 || videoParameters->height <= 0) {
        if (m_videoCodec->width <= 0 || m_videoCodec->height <= 0) {
            Ostra::logError("Video stream has no picture size");
            return false;
        }
    }
    // Reading packets for the test moves the demuxer; a successful test seeks back to the start.
    if (hardware && !hardwareDecoderWorks())
        return false;

    // The duration in microseconds becomes milliseconds: 90,500,000 gives 90500; an unknown
    // duration gives 0, which is refused below.
    m_lengthMs =
        m_format->duration == AV_NOPTS_VALUE
            ? 0
            : av_rescale_q(m_format->duration, AVRational{1, 1000000}, AVRational{1, 1000});
    // Kept in microseconds; an unknown start time counts as 0.
    m_startOffsetUs = m_format->start_time == AV_NOPTS_VALUE ? 0 : m_format->start_time;
    if (m_lengthMs <= 0) {
        Ostra::logError("Media has no length");
        return false;
    }

    // A file without sound opens with video alone.
    if (m_audioStream < 0) {
        Ostra::logWrite(Ostra::LogLevel::Always, "No audio track available");
        m_open = true;
        return true;
    }
    const AVCodecParameters* audioParameters = m_format->streams[m_audioStream]->codecpar;
    const AVCodec* audioDecoder = avcodec_find_decoder(audioParameters->codec_id);
    if (!audioDecoder) {
        Ostra::logError("Audio codec not found!");
        return false;
    }
    m_audioCodec = avcodec_alloc_context3(audioDecoder);
    result = m_audioCodec ? avcodec_parameters_to_context(m_audioCodec, audioParameters)
                          : AVERROR(ENOMEM);
    if (result < 0) {
        Ostra::logError("Failed to copy audio context parameters: %d", result);
        return false;
    }
    m_audioCodec->pkt_timebase = m_format->streams[m_audioStream]->time_base;
    m_audioCodec->thread_count = 1;
    result = avcodec_open2(m_audioCodec, audioDecoder, nullptr);
    if (result < 0) {
        Ostra::logError("Failed to open audio codec: %d", result);
        return false;
    }
    m_hasAudio = true;
    m_open = true;
    return true;
}

// Hardware decoding here means CUDA only: this FFmpeg must list CUDA as a device type, and the
// codec must offer a CUDA configuration that works through a device context.
bool MediaSource::setUpHardwareDecoding(const AVCodec* codec)
{
    bool cudaOffered = false;
    for (AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
         type != AV_HWDEVICE_TYPE_NONE; type = av_hwdevice_iterate_types(type))
        cudaOffered = cudaOffered || type == AV_HWDEVICE_TYPE_CUDA;
    if (!cudaOffered)
        return false;
    AVPixelFormat hardwareFormat = AV_PIX_FMT_NONE;
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config)
            return false;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) &&
            config->device_type == AV_HWDEVICE_TYPE_CUDA) {
            hardwareFormat = config->pix_fmt;
            break;
        }
    }
    if (av_hwdevice_ctx_create(&m_hardwareDevice, AV_HWDEVICE_TYPE_CUDA, nullptr, nullptr, 0) < 0)
        return false;
    // The codec context takes its own reference, while m_hardwareDevice keeps the one close()
    // releases.
    m_videoCodec->hw_device_ctx = av_buffer_ref(m_hardwareDevice);
    g_hardwarePixelFormat = hardwareFormat;
    m_videoCodec->get_format = chooseHardwareFormat;
    // A single decoding thread replaces the count set before, for the hardware path.
    m_videoCodec->thread_count = 1;
    return true;
}

bool MediaSource::hardwareDecoderWorks()
{
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int sent = 0;
    int received = 0;
    // Reads until 10 video packets have been sent or the input ends; packets of other streams are
    // read and dropped without counting.
    while (sent < 10 && av_read_frame(m_format, packet) >= 0) {
        if (packet->stream_index == m_videoStream) {
            ++sent;
            if (avcodec_send_packet(m_videoCodec, packet) >= 0 &&
                avcodec_receive_frame(m_videoCodec, frame) >= 0)
                ++received;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    // A single decoded frame is enough to accept the hardware decoder.
    if (received == 0) {
        Ostra::logError("Hardware decoder tests failed!");
        return false;
    }
    // Rewinds the demuxer and flushes the decoder so playback starts from the beginning, not after
    // the test packets.
    av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_videoCodec);
    return true;
}
