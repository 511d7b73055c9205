#include "sound_clock_aligner.h"

#include <algorithm>
#include <cmath>

std::int64_t SoundClockAligner::toFrames(double ms) const
{
    // Bounded at an hour: a wild estimate must not ask for unbounded silence.
    return static_cast<std::int64_t>(
        std::llround(std::min(std::fabs(ms), 3600.0 * 1000.0) * m_sampleRate / 1000.0));
}

void SoundClockAligner::reset()
{
    m_correcting = false;
    m_averageMs = 0.0;
    m_averagedMs = 0.0;
}

SoundCorrection SoundClockAligner::correct(double errorMs, std::int64_t outputFrames)
{
    SoundCorrection correction;
    if (!std::isfinite(errorMs) || outputFrames <= 0)
        return correction;
    if (std::fabs(errorMs) > JumpMs) {
        if (errorMs < 0)
            correction.dropFrames = toFrames(errorMs);
        else
            correction.silenceFrames = toFrames(errorMs);
        reset();
        return correction;
    }
    const double outputMs = static_cast<double>(outputFrames) * 1000.0 / m_sampleRate;
    // Until AverageMs of output has been seen, the plain mean of what came so far; then a
    // running average with that time constant.
    m_averagedMs += outputMs;
    m_averageMs +=
        (errorMs - m_averageMs) * outputMs / std::min(m_averagedMs, outputMs + AverageMs);
    if (m_averagedMs < AverageMs)
        return correction;
    const double magnitudeMs = std::fabs(m_averageMs);
    if (magnitudeMs > StartMs)
        m_correcting = true;
    else if (magnitudeMs < SettleMs)
        m_correcting = false;
    if (!m_correcting)
        return correction;
    const auto gradualFrames = std::max<std::int64_t>(
        1, std::llround(static_cast<double>(outputFrames) * GradualMsPerSecond / 1000.0));
    const std::int64_t frames = std::min(toFrames(m_averageMs), gradualFrames);
    correction.stretchFrames = m_averageMs < 0 ? frames : -frames;
    return correction;
}
