/*
 * Decodes a movie's soundtrack as mono at SampleRate and streams it through FeatureSink into a
 * FeatureExtractor. The features are taken only when decoding reports Status::Sound; otherwise the
 * Analysis carries only the status and the error.
 */
#include "soundsync/soundtrack_analysis.h"

namespace SoundSync {

namespace {

class FeatureSink : public Media::SampleSink
{
public:
    void begin(int) override {}
    // Samples the decoder skips become silence, keeping feature positions aligned with soundtrack
    // time.
    void skipTo(std::int64_t frame) override { extractor.skipTo(frame); }
    bool add(const float* const* channels, int, int frames, int stride) override
    {
        // Mono was asked for: one channel, packed or planar alike.
        if (stride == 1)
            return extractor.add(channels[0], std::size_t(frames));
        // Strided input is gathered from the first channel into a reused buffer before it reaches
        // the extractor.
        m_samples.resize(std::size_t(frames));
        for (int i = 0; i < frames; ++i)
            m_samples[std::size_t(i)] = channels[0][std::size_t(i) * std::size_t(stride)];
        return extractor.add(m_samples.data(), m_samples.size());
    }

    FeatureExtractor extractor;

private:
    std::vector<float> m_samples;
};

} // namespace

Analysis analyzeSoundtrack(const std::string& moviePath, const std::function<void(int)>& progress,
                           const std::atomic<bool>& cancel)
{
    FeatureSink sink;
    Media::DecodeFormat format;
    format.sampleRate = SampleRate;
    format.mono = true;
    const Media::DecodeResult decoded =
        Media::decodeSoundtrack(moviePath, format, sink, progress, cancel);
    Analysis analysis;
    analysis.error = decoded.error;
    analysis.status = decoded.status;
    if (decoded.status == Analysis::Status::Sound)
        analysis.features = sink.extractor.take();
    return analysis;
}

} // namespace SoundSync
