#pragma once
// Holds the sound to the playback clock: given how far the sound being heard is from the clock,
// says how to shape the next stretch of output. Small errors are worked off gradually (the
// output is stretched or squeezed by a few frames, a few ms per second, which nobody hears);
// big ones (a stall, a start that lagged) are corrected at once by dropping sound or inserting
// silence. The clock stays the master; the sound follows it.
//
// The estimate of what is heard jitters by a few ms from one output to the next (the sound
// server takes its queue in chunks), so small errors are judged on a running average, and a
// gradual correction starts only beyond StartMs and then runs until the error is below SettleMs:
// a steady sound is never stretched back and forth around one threshold.
#include <cstdint>

struct SoundCorrection
{
    std::int64_t dropFrames = 0;    // skip this much sound before the next output
    std::int64_t silenceFrames = 0; // play this much silence before the sound goes on
    // Take this many more (negative: fewer) frames of sound than the output is long,
    // resampled to fit.
    std::int64_t stretchFrames = 0;

    bool operator==(const SoundCorrection& other) const
    {
        return dropFrames == other.dropFrames && silenceFrames == other.silenceFrames &&
               stretchFrames == other.stretchFrames;
    }
};

class SoundClockAligner
{
public:
    static constexpr double StartMs = 5.0;
    static constexpr double SettleMs = 1.0;
    // Errors beyond this are corrected at once.
    static constexpr double JumpMs = 80.0;
    // Gradual correction: at most this many ms of sound per second of output.
    static constexpr double GradualMsPerSecond = 5.0;
    // The running average of the error follows it with this time constant; a gradual
    // correction waits until it has seen this much output.
    static constexpr double AverageMs = 200.0;

    explicit SoundClockAligner(int sampleRate) : m_sampleRate(sampleRate) {}

    // errorMs: the media time being heard minus the clock (positive: the sound is early,
    // negative: late). outputFrames: the length of the output about to be produced.
    SoundCorrection correct(double errorMs, std::int64_t outputFrames);
    // Forgets the past errors (the sound was flushed, paused or jumped).
    void reset();

private:
    std::int64_t toFrames(double ms) const;

    int m_sampleRate;
    double m_averagedMs = 0.0; // output seen since the last reset
    bool m_correcting = false;
    double m_averageMs = 0.0;
};
