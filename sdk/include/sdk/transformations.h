#pragma once
// The editor's range transformations. Every one is immutable after construction, leaves the
// array alone unless 0 <= from <= to < length, and never faults, whatever its parameters:
// double results are saturated to the 32-bit range (NaN becomes 0).
#include "sdk/transformation.h"

#include <utility>

namespace SDK {

using SampleIndexRange = std::pair<int, int>; // first and last index, both inclusive

class Transformation : public ITransformation
{
public:
    explicit Transformation(SampleIndexRange range) : m_from(range.first), m_to(range.second) {}

    int from() const { return m_from; }
    int to() const { return m_to; }

protected:
    template <typename T> bool rangeFits(const std::vector<T>& samples) const
    {
        return m_from >= 0 && m_from <= m_to && static_cast<std::size_t>(m_to) < samples.size();
    }

    int m_from;
    int m_to;
};

// Zeroes the range, on either track kind.
class Clear : public Transformation
{
public:
    explicit Clear(SampleIndexRange range) : Transformation(range) {}
    void transformMovement(std::vector<int>& samples) const override;
    void transformTriggers(std::vector<unsigned char>& samples) const override;
};

// Scales the range by a factor running linearly from start (at from) to end (at to - 1).
class Fade : public Transformation
{
public:
    Fade(SampleIndexRange range, std::pair<int, int> factors)
        : Transformation(range), m_start(factors.first), m_end(factors.second)
    {
    }
    void transformMovement(std::vector<int>& samples) const override;
    void transformTriggers(std::vector<unsigned char>&) const override {}

private:
    int m_start;
    int m_end;
};

// Recursive filter x = (s - x) / (alpha + 0.0001), seeded with the first sample of the range.
class LowPass : public Transformation
{
public:
    LowPass(SampleIndexRange range, double alpha) : Transformation(range), m_alpha(alpha) {}
    void transformMovement(std::vector<int>& samples) const override;
    void transformTriggers(std::vector<unsigned char>&) const override {}

private:
    double m_alpha;
};

// Moving average over 2r + 1 samples, computed in place (earlier outputs feed later windows).
class Smooth : public Transformation
{
public:
    Smooth(SampleIndexRange range, int radius) : Transformation(range), m_radius(radius) {}
    void transformMovement(std::vector<int>& samples) const override;
    void transformTriggers(std::vector<unsigned char>&) const override {}

private:
    int m_radius;
};

// A sine of the given frequency and amplitude on a fixed 10 ms grid, replacing or added to the
// samples, clamped to -32767..32767.
class Vibration : public Transformation
{
public:
    Vibration(SampleIndexRange range, bool additive, double frequencyHz, double amplitude);
    void transformMovement(std::vector<int>& samples) const override;
    void transformTriggers(std::vector<unsigned char>&) const override {}

private:
    bool m_additive;
    double m_omega; // radians per second
    double m_amplitude;
};

} // namespace SDK
