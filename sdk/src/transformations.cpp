#include "sdk/transformations.h"

#include "numeric.h"

#include <algorithm>
#include <cmath>

namespace SDK {

void Clear::transformMovement(std::vector<int>& samples) const
{
    if (rangeFits(samples))
        std::fill(samples.begin() + m_from, samples.begin() + m_to + 1, 0);
}

void Clear::transformTriggers(std::vector<unsigned char>& samples) const
{
    if (rangeFits(samples))
        std::fill(samples.begin() + m_from, samples.begin() + m_to + 1, 0);
}

void Fade::transformMovement(std::vector<int>& samples) const
{
    if (!rangeFits(samples))
        return;
    // The divisor makes the factor reach the end value at to - 1 (and overshoot by one step at
    // to). Over two samples it is 0: the step is then infinite or NaN, and the saturating
    // conversion keeps the result defined.
    const double step =
        (static_cast<double>(m_end) - m_start) / (static_cast<double>(m_to) - m_from - 1.0);
    for (int i = m_from; i <= m_to; ++i) {
        const double factor = (i - m_from) * step + m_start;
        samples[i] = saturatingTruncate(factor * samples[i]);
    }
}

void LowPass::transformMovement(std::vector<int>& samples) const
{
    if (!rangeFits(samples))
        return;
    const double divisor = m_alpha + 0.0001;
    double x = samples[m_from];
    for (int i = m_from + 1; i <= m_to; ++i) {
        x = (samples[i] - x) / divisor;
        samples[i] = saturatingRound(x);
    }
}

void Smooth::transformMovement(std::vector<int>& samples) const
{
    if (!rangeFits(samples))
        return;
    const std::int64_t radius = m_radius;
    const std::int64_t divisor = 2 * radius + 1; // odd, never 0
    const std::int64_t last = static_cast<std::int64_t>(samples.size()) - 1;
    const auto lowEnd = [&](std::int64_t i) { return std::max<std::int64_t>(0, i - radius); };
    const auto highEnd = [&](std::int64_t i) { return std::min<std::int64_t>(last, i + radius); };

    if (radius <= 0) {
        // An empty window (negative radius) sums to 0; radius 0 divides a sample by 1.
        if (radius < 0)
            std::fill(samples.begin() + m_from, samples.begin() + m_to + 1, 0);
        return;
    }

    // Sliding window over the array as it is being rewritten: moving from i - 1 to i, only
    // sample i - 1 changed inside the window, one sample may leave at the low end and one may
    // enter at the high end. Sums are 64-bit, so long windows cannot overflow.
    std::int64_t sum = 0;
    for (std::int64_t k = lowEnd(m_from); k <= highEnd(m_from); ++k)
        sum += samples[k];
    for (std::int64_t i = m_from; i <= m_to; ++i) {
        if (i > m_from) {
            const std::int64_t previousLow = lowEnd(i - 1);
            const std::int64_t previousHigh = highEnd(i - 1);
            if (previousLow < lowEnd(i))
                sum -= samples[previousLow];
            if (highEnd(i) > previousHigh)
                sum += samples[highEnd(i)];
        }
        const int before = samples[i];
        samples[i] = saturate(sum / divisor);
        sum += static_cast<std::int64_t>(samples[i]) - before;
    }
}

Vibration::Vibration(SampleIndexRange range, bool additive, double frequencyHz, double amplitude)
    : Transformation(range), m_additive(additive), m_omega(frequencyHz * 6.283185307179586),
      m_amplitude(amplitude)
{
}

void Vibration::transformMovement(std::vector<int>& samples) const
{
    if (!rangeFits(samples))
        return;
    for (int i = m_from; i <= m_to; ++i) {
        const double seconds = (i - m_from) * 10.0 / 1000.0; // fixed 10 ms spacing
        double value = std::sin(seconds * m_omega) * m_amplitude;
        if (m_additive)
            value += samples[i];
        value = value < -32767.0 ? -32767.0 : std::min(value, 32767.0);
        samples[i] = saturatingTruncate(value);
    }
}

} // namespace SDK
