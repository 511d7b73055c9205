/*
 * Turns mono samples at SampleRate into three feature tracks: a level every EnvelopeSamples
 * samples, and per frame a loudness level and a 32-bit fingerprint. add() feeds each sample into a
 * running envelope block and a pending window. Each time WindowSamples samples are pending,
 * frame() applies a Hann window, runs a real FFT through libavutil and sums bin energies into 33
 * logarithmic bands. It sets bit b when the difference between bands b and b+1 grew since the
 * previous frame. m_lastBands carries that previous frame from call to call, so frames are made
 * strictly in order.
 */
#include "soundsync/features.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace SoundSync {

namespace {

constexpr int BandCount = 33; // 32 differences of neighbours, one bit each
constexpr double LowestHz = 300;
constexpr double HighestHz = 3000;
constexpr double Pi = 3.14159265358979323846;

// The FFT bins each band sums: logarithmic bands between LowestHz and HighestHz.
std::array<int, BandCount + 1> bandEdges()
{
    std::array<int, BandCount + 1> edges{};
    const double binHz = double(SampleRate) / WindowSamples;
    for (int b = 0; b <= BandCount; ++b) {
        // Edges grow geometrically: edge b lies at 300 · 10^(b/33) Hz, so b = 0 gives 300 Hz, b =
        // 33 gives 3000 Hz, and each edge is about 7.2 % above the one before.
        const double hz = LowestHz * std::pow(HighestHz / LowestHz, double(b) / BandCount);
        // Rounded to the nearest FFT bin; where two edges round to the same bin, the band between
        // them sums nothing and its energy stays 0.
        edges[std::size_t(b)] = int(std::lround(hz / binHz));
    }
    return edges;
}

} // namespace

struct FeatureExtractor::Transform
{
    Transform()
    {
        float scale = 1.0f;
        // An unscaled forward real transform of WindowSamples floats; AV_TX_UNALIGNED because
        // std::vector storage carries no alignment promise. Failure throws, so no Transform exists
        // without a context.
        if (av_tx_init(&context, &run, AV_TX_FLOAT_RDFT, 0, WindowSamples, &scale,
                       AV_TX_UNALIGNED) < 0)
            throw std::runtime_error("the FFT cannot be set up");
        window.resize(WindowSamples);
        for (int i = 0; i < WindowSamples; ++i)
            window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * Pi * i / WindowSamples));
        input.resize(WindowSamples);
        output.resize(WindowSamples / 2 + 1);
    }
    ~Transform() { av_tx_uninit(&context); }

    AVTXContext* context = nullptr;
    av_tx_fn run = nullptr;
    std::vector<float> window;
    std::vector<float> input;
    std::vector<AVComplexFloat> output;
    std::array<int, BandCount + 1> edges = bandEdges();
};

bool Features::loud(std::size_t frame) const
{
    // Uses the same scale as toLevel, so a frame exactly at SilenceDb is not loud; frame must be
    // below loudness.size().
    return loudness[frame] > (SilenceDb - LevelFloorDb) * LevelStepsPerDb;
}

std::uint8_t toLevel(double meanSquare)
{
    // Written as !(x > 0) so that zero, negative and NaN input all give level 0 instead of a
    // logarithm of them.
    if (!(meanSquare > 0))
        return 0;
    const double db = 10 * std::log10(meanSquare);
    return std::uint8_t(std::clamp((db - LevelFloorDb) * LevelStepsPerDb, 0.0, 255.0));
}

// Starting m_lastBands at zeros makes the first frame compare its band differences with silence.
FeatureExtractor::FeatureExtractor()
    : m_transform(std::make_unique<Transform>()), m_lastBands(BandCount, 0.0)
{
    // Pending never holds more than WindowSamples, so this reservation avoids any reallocation.
    m_pending.reserve(WindowSamples * 2);
}

FeatureExtractor::~FeatureExtractor() = default;

bool FeatureExtractor::add(const float* samples, std::size_t count)
{
    // Input beyond MaxSamples in total is dropped; the return value is false when this call lost
    // any of it.
    const auto room = std::size_t(MaxSamples - m_taken);
    const bool fits = count <= room;
    count = std::min(count, room);
    for (std::size_t i = 0; i < count; ++i) {
        // Non-finite samples become 0, so a single NaN or infinity cannot poison the sums or the
        // FFT.
        const float s = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        m_envelopeSum += double(s) * s;
        if (++m_envelopeCount == EnvelopeSamples) {
            // The finished block sum goes into a ring; the envelope value is the mean square over
            // the whole ring, a moving average over the last m_blockSums.size() blocks.
            m_blockSums[m_blockIndex++ % m_blockSums.size()] = m_envelopeSum;
            double sum = 0;
            for (double blockSum : m_blockSums)
                sum += blockSum;
            m_features.envelope.push_back(
                toLevel(sum / double(EnvelopeSamples * m_blockSums.size())));
            m_envelopeSum = 0;
            m_envelopeCount = 0;
        }
        m_pending.push_back(s);
        if (m_pending.size() == std::size_t(WindowSamples)) {
            frame();
            // Dropping HopSamples keeps the rest, so successive frames overlap by WindowSamples −
            // HopSamples samples.
            m_pending.erase(m_pending.begin(), m_pending.begin() + HopSamples);
        }
    }
    m_taken += std::int64_t(count);
    return fits;
}

void FeatureExtractor::skipTo(std::int64_t sample)
{
    // Gaps become zeros in chunks of up to 4096; a target at or before m_taken does nothing, and
    // capping it at MaxSamples lets the loop always end.
    static const std::vector<float> silence(4096, 0.0f);
    sample = std::min(sample, MaxSamples);
    while (m_taken < sample) {
        const auto step = std::size_t(std::min<std::int64_t>(sample - m_taken, 4096));
        add(silence.data(), step);
    }
}

void FeatureExtractor::frame()
{
    Transform& t = *m_transform;
    double meanSquare = 0;
    for (int i = 0; i < WindowSamples; ++i) {
        const float s = m_pending[std::size_t(i)];
        // The loudness uses the unwindowed samples; only the FFT input is windowed.
        meanSquare += double(s) * s;
        t.input[std::size_t(i)] = s * t.window[std::size_t(i)];
    }
    m_features.loudness.push_back(toLevel(meanSquare / WindowSamples));
    t.run(t.context, t.output.data(), t.input.data(), sizeof(float));

    std::array<double, BandCount> bands{};
    for (int b = 0; b < BandCount; ++b) {
        double energy = 0;
        for (int k = t.edges[std::size_t(b)]; k < t.edges[std::size_t(b) + 1]; ++k) {
            const AVComplexFloat c = t.output[std::size_t(k)];
            energy += double(c.re) * c.re + double(c.im) * c.im;
        }
        bands[std::size_t(b)] = energy;
    }
    std::uint32_t bits = 0;
    for (int b = 0; b + 1 < BandCount; ++b) {
        const auto i = std::size_t(b);
        const double now = bands[i] - bands[i + 1];
        const double before = m_lastBands[i] - m_lastBands[i + 1];
        // Only a strict rise sets a bit; an unchanged difference, as between two silent frames,
        // gives 0.
        if (now - before > 0)
            bits |= 1u << b;
    }
    std::copy(bands.begin(), bands.end(), m_lastBands.begin());
    m_features.bits.push_back(bits);
}

Features extractFeatures(const std::vector<float>& samples)
{
    FeatureExtractor extractor;
    // The result of add is ignored: samples past MaxSamples are silently left out.
    extractor.add(samples.data(), samples.size());
    return extractor.take();
}

} // namespace SoundSync
