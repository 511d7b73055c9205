/*
 * Decodes one file's best sound stream and feeds it to a SampleSink. decodeSoundtrack opens the
 * file, discards every other stream, and reads packets in a loop that polls cancel, sends each
 * packet to the decoder, drains the decoded frames and reports progress by packet time. The sink
 * gets begin first, then at most one skipTo from the first timed frame, then add calls;
 * FrameReader passes frames through or converts them to packed float at the output rate. A final
 * flush drains frames the decoder still holds.
 */
#include "media/sound_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>
#include <vector>

namespace Media {

namespace {

using Status = DecodeResult::Status;

// The time base of format start_time and duration, so packet and frame times rescaled to it
// compare directly.
constexpr AVRational Microseconds{1, 1000000};

// Deleters for unique_ptr: the FFmpeg freeing functions take a pointer to the pointer.
struct FormatCloser
{
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerFree
{
    void operator()(SwrContext* context) const { swr_free(&context); }
};

std::string avError(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

DecodeResult failed(std::string why)
{
    DecodeResult result;
    result.status = Status::Error;
    result.error = std::move(why);
    return result;
}

// Hands decoded frames to the sink at the output rate: planar float frames at that rate with
// every channel kept are passed as they are; any other format, another rate (asked for, or a
// stream that changes its rate) or a mix down to mono goes through the resampler to packed float.
class FrameReader
{
public:
    FrameReader(int sampleRate, bool mono, SampleSink& sink)
        : m_rate(sampleRate), m_mono(mono), m_sink(sink)
    {
    }

    // Returns false only when the sink asks to stop; frames with no channels, samples or rate are
    // skipped and count as accepted.
    bool add(const AVFrame& frame)
    {
        const int channels = frame.ch_layout.nb_channels;
        if (channels <= 0 || frame.nb_samples <= 0 || frame.sample_rate <= 0)
            return true;
        const int outChannels = m_mono ? 1 : channels;
        m_pointers.resize(static_cast<std::size_t>(outChannels));
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const bool sameRate = frame.sample_rate == m_rate;
        // Mixing to mono is needed only when there is more than one channel.
        const bool asItIs = sameRate && (!m_mono || channels == 1);
        // Planar float: each plane is one channel, so stride 1.
        if (asItIs && format == AV_SAMPLE_FMT_FLTP) {
            for (int c = 0; c < channels; ++c)
                m_pointers[static_cast<std::size_t>(c)] =
                    reinterpret_cast<const float*>(frame.extended_data[c]);
            return m_sink.add(m_pointers.data(), channels, frame.nb_samples, 1);
        }
        const float* packed = reinterpret_cast<const float*>(frame.extended_data[0]);
        int frames = frame.nb_samples;
        // Packed float at the right rate is handed over directly; anything else is converted
        // first.
        if (!asItIs || format != AV_SAMPLE_FMT_FLT) {
            frames = convert(frame, outChannels);
            if (frames <= 0)
                return true; // an unreadable frame stays silent
            packed = m_converted.data();
        }
        // Interleaved data: channel c starts at packed + c with stride outChannels, e.g. in stereo
        // sample i of channel 1 is packed[i * 2 + 1].
        for (int c = 0; c < outChannels; ++c)
            m_pointers[static_cast<std::size_t>(c)] = packed + c;
        return m_sink.add(m_pointers.data(), outChannels, frames, outChannels);
    }

    int sampleRate() const { return m_rate; }

private:
    // The frame as packed float at the output rate; the samples per channel it gave.
    int convert(const AVFrame& frame, int outChannels)
    {
        const int channels = frame.ch_layout.nb_channels;
        // The resampler is rebuilt whenever the input format, channel count or rate differs from
        // what it was built for; its output is always packed float at m_rate.
        if (!m_resampler || frame.format != m_inputFormat || channels != m_inputChannels ||
            frame.sample_rate != m_inputRate) {
            m_resampler.reset();
            SwrContext* context = nullptr;
            // The same count of channels in and out unless mixed down to mono.
            AVChannelLayout inLayout;
            AVChannelLayout outLayout;
            // Layouts come from channel counts alone.
            av_channel_layout_default(&inLayout, channels);
            av_channel_layout_default(&outLayout, outChannels);
            const int made = swr_alloc_set_opts2(
                &context, &outLayout, AV_SAMPLE_FMT_FLT, m_rate, &inLayout,
                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_uninit(&outLayout);
            // On failure m_resampler stays empty, so the next frame tries again.
            if (made < 0 || swr_init(context) < 0) {
                swr_free(&context);
                return 0;
            }
            m_resampler.reset(context);
            m_inputFormat = frame.format;
            m_inputChannels = channels;
            m_inputRate = frame.sample_rate;
        }
        // An upper bound for this frame's output, including samples the resampler still buffers.
        const int room = swr_get_out_samples(m_resampler.get(), frame.nb_samples);
        if (room <= 0)
            return 0;
        m_converted.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(outChannels));
        auto* out = reinterpret_cast<std::uint8_t*>(m_converted.data());
        // The samples per channel written, or negative on error, which add treats as a silent
        // frame.
        return swr_convert(m_resampler.get(), &out, room,
                           const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    }

    int m_rate;
    bool m_mono;
    SampleSink& m_sink;
    std::vector<const float*> m_pointers;
    std::unique_ptr<SwrContext, ResamplerFree> m_resampler;
    std::vector<float> m_converted;
    int m_inputFormat = -1;
    int m_inputChannels = 0;
    int m_inputRate = 0;
};

} // namespace

DecodeResult decodeSoundtrack(const std::string& path, const DecodeFormat& outFormat,
                              SampleSink& sink, const std::function<void(int)>& progress,
                              const std::atomic<bool>& cancel)
{
    AVFormatContext* rawFormat = nullptr;
    int code = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr);
    if (code < 0)
        return failed(avError("cannot open", code));
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if ((code = avformat_find_stream_info(format.get(), nullptr)) < 0)
        return failed(avError("cannot read the streams", code));
    const int streamIndex =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // No sound stream is NoSound, not an error.
    if (streamIndex < 0) {
        DecodeResult none;
        none.status = Status::NoSound;
        return none;
    }
    AVStream* stream = format->streams[streamIndex];
    // Discarded streams' packets are skipped by the demuxer.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return failed("no decoder for its sound");
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return failed("cannot set up the sound decoder");
    if ((code = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        return failed(avError("cannot open the sound decoder", code));
    if (decoder->sample_rate <= 0)
        return failed("no sample rate");

    // Times are made relative to the file's start so progress and skipTo count from the start of
    // the movie.
    const std::int64_t startUs = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    const std::int64_t durationUs = format->duration > 0 ? format->duration : 0;
    // A requested rate of 0 keeps the stream's own rate.
    const int rate = outFormat.sampleRate > 0 ? outFormat.sampleRate : decoder->sample_rate;
    sink.begin(rate);
    FrameReader reader(rate, outFormat.mono, sink);
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    bool first = true;
    int lastPercent = -1;
    // Set when the sink refuses more; it ends the read loop and the result is still Sound.
    bool tooLong = false;
    int decodeErrors = 0;
    int framesRead = 0;

    const auto drain = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // Only the first frame with a timestamp sets the offset: e.g. 1.5 s after start at
            // 48000 Hz gives skipTo(72000).
            if (first && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                // Sound that starts after the picture starts there for the sink too.
                const std::int64_t atUs =
                    av_rescale_q(frame->best_effort_timestamp, stream->time_base, Microseconds) -
                    startUs;
                if (atUs > 0)
                    sink.skipTo(atUs * reader.sampleRate() / 1000000);
            }
            first = false;
            ++framesRead;
            if (!reader.add(*frame))
                tooLong = true;
            av_frame_unref(frame.get());
        }
    };

    while (!tooLong) {
        if (cancel.load(std::memory_order_relaxed)) {
            DecodeResult cancelled;
            cancelled.status = Status::Cancelled;
            return cancelled;
        }
        code = av_read_frame(format.get(), packet.get());
        // Any read error ends reading as if at the end of the file.
        if (code < 0)
            break; // the end, or a damaged tail: what was read stays
        if (packet->stream_index == streamIndex) {
            // A rejected packet only counts as an error; frames already decoded are still drained.
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                ++decodeErrors;
            drain();
            if (progress && durationUs > 0 && packet->pts != AV_NOPTS_VALUE) {
                const std::int64_t atUs =
                    av_rescale_q(packet->pts, stream->time_base, Microseconds) - startUs;
                // For example a packet 30 s into a 120 s file gives 25.
                const int percent =
                    static_cast<int>(std::clamp<std::int64_t>(atUs * 100 / durationUs, 0, 100));
                // Only a change from the last reported value is passed on.
                if (percent != lastPercent) {
                    lastPercent = percent;
                    progress(percent);
                }
            }
        }
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder so its buffered frames are drained too.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    // decodeErrors tells a stream that failed to decode from one that held no frames.
    if (framesRead == 0)
        return failed(decodeErrors > 0 ? "its sound cannot be decoded" : "its sound is empty");
    // Progress always ends at 100 when the decode succeeds.
    if (progress && lastPercent != 100)
        progress(100);
    DecodeResult result;
    result.status = Status::Sound;
    return result;
}

} // namespace Media
