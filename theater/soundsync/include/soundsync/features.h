#pragma once
// What the sound follower compares: a soundtrack (or a few seconds of heard sound) as mono at
// 8 kHz, turned into one 32-bit fingerprint and one loudness value per 16 ms frame, and a
// loudness envelope per millisecond. A fingerprint bit is the sign of how the energy difference
// of two neighbouring bands changes from one frame to the next, so a change of volume leaves
// every bit as it is and sound mixed over it flips only some of them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace SoundSync {

constexpr int SampleRate = 8000;
constexpr int HopSamples = 128;     // 16 ms between frames
constexpr int WindowSamples = 1024; // 128 ms of sound behind each frame
constexpr int EnvelopeSamples = 8;  // 1 ms per envelope value
constexpr int EnvelopeSpanMs = 4;   // ... each the level of the last 4 ms
constexpr int FrameMs = HopSamples * 1000 / SampleRate;
// Levels are stored as half decibels above -100 dBFS (0 = at or below -100 dBFS).
constexpr int LevelStepsPerDb = 2;
constexpr int LevelFloorDb = -100;
// A frame quieter than this is silence: it says nothing about where the sound is.
constexpr int SilenceDb = -60;
// A day of sound at most: a longer decode stops there.
constexpr std::int64_t MaxSamples = std::int64_t(24) * 3600 * SampleRate;

struct Features
{
    std::vector<std::uint32_t> bits;    // one per frame
    std::vector<std::uint8_t> loudness; // one per frame, the level of its window
    std::vector<std::uint8_t> envelope; // one per millisecond, the level of its samples

    std::size_t frameCount() const { return bits.size(); }
    bool loud(std::size_t frame) const;
};

std::uint8_t toLevel(double meanSquare);

// Turns samples (mono, SampleRate) into features as they come. Frame k covers samples
// k * HopSamples .. + WindowSamples; the last frames wait for a full window.
class FeatureExtractor
{
public:
    FeatureExtractor();
    ~FeatureExtractor();
    FeatureExtractor(const FeatureExtractor&) = delete;
    FeatureExtractor& operator=(const FeatureExtractor&) = delete;

    // False once MaxSamples have been taken (the rest is dropped).
    bool add(const float* samples, std::size_t count);
    // Silence up to `sample` when it lies ahead.
    void skipTo(std::int64_t sample);
    std::int64_t samplesTaken() const { return m_taken; }
    const Features& features() const { return m_features; }
    Features take() { return std::move(m_features); }

private:
    void frame();

    struct Transform;
    std::unique_ptr<Transform> m_transform;
    Features m_features;
    std::vector<float> m_pending;    // samples from the next frame's start on
    std::vector<double> m_lastBands; // the previous frame's band energies
    double m_envelopeSum = 0;
    // The last few milliseconds' sums: each envelope value is the level of EnvelopeSpanMs.
    std::array<double, EnvelopeSpanMs> m_blockSums{};
    std::size_t m_blockIndex = 0;
    int m_envelopeCount = 0;
    std::int64_t m_taken = 0;
};

// The features of a whole buffer of samples (mono, SampleRate).
Features extractFeatures(const std::vector<float>& samples);

} // namespace SoundSync
