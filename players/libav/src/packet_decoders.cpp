/*
 * Turns packets into frames and sound buffers. Video pictures are converted into frames taken from
 * the free ring, or merely inspected and held while a seek decodes towards its target. Audio
 * frames are resampled to stereo in the output format, with a resampler rebuilt whenever the input
 * rate, sample format or channel count changes. Sound buffer times come from the first frame's
 * time stamp plus the resampler's running output position.
 */
#include "packet_decoders.h"

#include <ostra/log.h>

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// Rescales to microseconds, subtracts the start offset and divides to milliseconds, truncating.
// Example: 90000 ticks at 1/90000 with offset 0 gives 1,000,000 µs, that is 1000 ms. A missing
// time stamp counts as 0.
std::int64_t streamTimeMs(std::int64_t timestamp, AVRational timeBase, std::int64_t startOffsetUs)
{
    if (timestamp == AV_NOPTS_VALUE)
        return 0;
    return (av_rescale_q(timestamp, timeBase, AVRational{1, 1000000}) - startOffsetUs) / 1000;
}

VideoPacketDecoder::VideoPacketDecoder(AVCodecContext* codec, AVRational timeBase,
                                       std::int64_t startOffsetUs,
                                       FrameRing<AbstractVideoFrame>& freeFrames)
    : m_codec(codec), m_picture(av_frame_alloc()), m_held(av_frame_alloc()), m_timeBase(timeBase),
      m_startOffsetUs(startOffsetUs), m_freeFrames(freeFrames)
{
}

VideoPacketDecoder::~VideoPacketDecoder()
{
    av_frame_free(&m_picture);
    av_frame_free(&m_held);
}

void VideoPacketDecoder::send(const AVPacket* packet)
{
    avcodec_send_packet(m_codec, packet);
}

bool VideoPacketDecoder::receivePicture()
{
    return avcodec_receive_frame(m_codec, m_picture) >= 0;
}

std::int64_t VideoPacketDecoder::pictureTimeMs() const
{
    return streamTimeMs(m_picture->best_effort_timestamp, m_timeBase, m_startOffsetUs);
}

// The picture is released whether or not a free frame was found, so without one it is simply
// dropped and the AVFrame is ready for the next receive.
AbstractVideoFrame* VideoPacketDecoder::convert(AVFrame* picture)
{
    const std::int64_t timeMs =
        streamTimeMs(picture->best_effort_timestamp, m_timeBase, m_startOffsetUs);
    AbstractVideoFrame* frame = m_freeFrames.pop();
    if (frame) {
        frame->fill(*picture, timeMs);
        m_meter.tick();
    }
    av_frame_unref(picture);
    return frame;
}

AbstractVideoFrame* VideoPacketDecoder::convertPicture()
{
    return convert(m_picture);
}

void VideoPacketDecoder::holdPicture()
{
    // av_frame_move_ref needs an empty destination, hence the unref first; m_picture is left blank
    // for the next receive.
    av_frame_unref(m_held);
    av_frame_move_ref(m_held, m_picture);
}

bool VideoPacketDecoder::hasHeld() const
{
    return m_held->buf[0] != nullptr;
}

AbstractVideoFrame* VideoPacketDecoder::convertHeld()
{
    return hasHeld() ? convert(m_held) : nullptr;
}

void VideoPacketDecoder::dropHeld()
{
    av_frame_unref(m_held);
}

AbstractVideoFrame* VideoPacketDecoder::receive()
{
    return receivePicture() ? convertPicture() : nullptr;
}

void VideoPacketDecoder::flush()
{
    avcodec_flush_buffers(m_codec);
}

AudioPacketDecoder::AudioPacketDecoder(AVCodecContext* codec, AVRational timeBase,
                                       std::int64_t startOffsetUs,
                                       FrameRing<AudioBuffer>& freeBuffers,
                                       const AudioOutputFormat& format)
    : m_codec(codec), m_freeBuffers(freeBuffers), m_format(format), m_frame(av_frame_alloc()),
      m_timeBase(timeBase), m_startOffsetUs(startOffsetUs)
{
    reset();
}

AudioPacketDecoder::~AudioPacketDecoder()
{
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
}

// Freeing the resampler makes prepareResampler build a new one whose position starts at 0 again.
// m_firstFrame makes the next frame set the base time.
void AudioPacketDecoder::reset()
{
    avcodec_flush_buffers(m_codec);
    swr_free(&m_resampler);
    m_inputRate = 0;
    m_firstFrame = true;
}

bool AudioPacketDecoder::prepareResampler()
{
    // An existing resampler is reused only when rate, sample format and channel count all match.
    // The input layout is the default one for that channel count, and the output is always stereo
    // at the output rate.
    const int channels = m_frame->ch_layout.nb_channels;
    if (m_resampler && m_frame->sample_rate == m_inputRate && m_frame->format == m_inputFormat &&
        channels == m_inputChannels)
        return true;
    swr_free(&m_resampler);
    if (m_frame->sample_rate <= 0 || channels <= 0)
        return false;
    AVChannelLayout inputLayout;
    av_channel_layout_default(&inputLayout, channels);
    AVChannelLayout outputLayout = AV_CHANNEL_LAYOUT_STEREO;
    const int result = swr_alloc_set_opts2(
        &m_resampler, &outputLayout, static_cast<AVSampleFormat>(m_format.sampleFormat),
        m_format.sampleRate, &inputLayout, static_cast<AVSampleFormat>(m_frame->format),
        m_frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (result < 0 || swr_init(m_resampler) < 0) {
        swr_free(&m_resampler);
        Ostra::logError("AudioPacketDecoder: Failed to set up the resampler");
        return false;
    }
    m_inputRate = m_frame->sample_rate;
    m_inputFormat = m_frame->format;
    m_inputChannels = channels;
    return true;
}

void AudioPacketDecoder::send(const AVPacket* packet)
{
    avcodec_send_packet(m_codec, packet);
}

// Frames that cannot be resampled, or for which no memory is found, are skipped and the loop tries
// the next one. A missing free buffer drops the frame and returns null.
AudioBuffer* AudioPacketDecoder::receive()
{
    while (avcodec_receive_frame(m_codec, m_frame) >= 0) {
        if (!prepareResampler()) {
            av_frame_unref(m_frame);
            continue;
        }
        if (m_firstFrame) {
            // Only the first frame after a reset supplies a time stamp. Later buffer times follow
            // from the samples produced, so consecutive buffers meet without gaps.
            m_baseMs = streamTimeMs(m_frame->best_effort_timestamp, m_timeBase, m_startOffsetUs);
            m_firstFrame = false;
        }
        // The resampler's position is in units of 1/(input rate x output rate). Example: with
        // 48000 Hz in and 44100 Hz out, a position of 44100 x 48000 is one second, that is 1000
        // ms.
        const std::int64_t positionMs = av_rescale_q(
            swr_next_pts(m_resampler, INT64_MIN),
            AVRational{1, m_frame->sample_rate * m_format.sampleRate}, AVRational{1, 1000});
        AudioBuffer* buffer = m_freeBuffers.pop();
        if (!buffer) {
            av_frame_unref(m_frame);
            return nullptr;
        }
        // Resampling up (22.05 kHz to 44.1 kHz) and what the resampler holds back from earlier
        // frames make the output longer than the input: room for all of it.
        const int outputSamples = swr_get_out_samples(m_resampler, m_frame->nb_samples);
        // Stereo interleaved: with 2-byte samples, each output frame takes 4 bytes.
        const int bytesPerFrame = m_format.bytesPerSample * 2;
        const std::size_t needed = static_cast<std::size_t>(outputSamples > 0 ? outputSamples : 0) *
                                   static_cast<std::size_t>(bytesPerFrame);
        // A buffer only ever grows, and keeps its size when it is reused later.
        if (buffer->data.size() < needed) {
            try {
                buffer->data.resize(needed);
            } catch (const std::bad_alloc&) {
                Ostra::logError("AudioPacketDecoder: no memory for %zu bytes of sound", needed);
                av_frame_unref(m_frame);
                m_freeBuffers.push(buffer);
                continue;
            }
        }
        std::uint8_t* output = buffer->data.data();
        const int converted = swr_convert(m_resampler, &output, outputSamples,
                                          const_cast<const std::uint8_t**>(m_frame->extended_data),
                                          m_frame->nb_samples);
        av_frame_unref(m_frame);
        // A failed conversion leaves the buffer with 0 used bytes. durationMs stays 0 until
        // collectDecoded sets it when the next buffer arrives.
        buffer->usedBytes = converted > 0 ? converted * bytesPerFrame : 0;
        buffer->startMs = m_baseMs + positionMs;
        buffer->durationMs = 0;
        m_meter.tick();
        return buffer;
    }
    return nullptr;
}
