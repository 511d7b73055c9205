/*
 * Decodes a movie's soundtrack into a waveform envelope. readSoundtrack gives the decoder an
 * EnvelopeSink, which creates its EnvelopeAccumulator at the sample rate that begin reports and
 * passes every decoded block to it. The sink's envelope is taken only when the decode reports
 * sound; status and error are copied through unchanged.
 */
#include "waveform/soundtrack_reader.h"

#include <optional>

namespace Waveform {

namespace {

class EnvelopeSink : public Media::SampleSink
{
public:
    void begin(int sampleRate) override { m_envelope.emplace(sampleRate); }
    void skipTo(std::int64_t frame) override { m_envelope->skipTo(frame); }
    bool add(const float* const* channels, int channelCount, int frames, int stride) override
    {
        return m_envelope->add(channels, channelCount, frames, stride);
    }
    // With no begin call, for example when the decode ends before any sound, there is no
    // accumulator, so an empty Envelope comes back. skipTo and add assume begin came first.
    Envelope finish() { return m_envelope ? m_envelope->finish() : Envelope(); }

private:
    std::optional<EnvelopeAccumulator> m_envelope;
};

} // namespace

SoundtrackResult readSoundtrack(const std::string& path, const std::function<void(int)>& progress,
                                const std::atomic<bool>& cancel)
{
    EnvelopeSink sink;
    const Media::DecodeResult decoded =
        Media::decodeSoundtrack(path, Media::DecodeFormat{}, sink, progress, cancel);
    SoundtrackResult result;
    result.status = decoded.status;
    result.error = decoded.error;
    if (decoded.status == Media::DecodeResult::Status::Sound)
        result.envelope = sink.finish();
    return result;
}

} // namespace Waveform
