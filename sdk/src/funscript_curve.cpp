// Between funscript actions and motion path samples: the position mapping, sampling onto the
// grid, simplification back to actions, and the JSON text written.
#include "numeric.h"
#include "sdk/funscript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace SDK {
namespace {

constexpr double SamplesPerPositionUnit = double(FunscriptMovementLimit) / FunscriptRestPosition;
// What the line through the kept points may miss a sample by, in position units; rounding the
// kept points to whole positions adds up to 0.5 more (FunscriptExportErrorBound).
constexpr double SimplificationTolerance = FunscriptExportErrorBound - 0.5;
// The simplification works on windows of this many samples, so that its worst case (one point
// split off per pass) stays bounded; it costs at most one extra action per window.
constexpr std::size_t SimplificationWindow = 1024;

// Marks in keep the samples of [first, last] that the line between them needs, by
// Ramer-Douglas-Peucker with vertical distance.
void simplifyWindow(const std::vector<double>& values, std::size_t first, std::size_t last,
                    std::vector<char>& keep)
{
    std::vector<std::pair<std::size_t, std::size_t>> pending{{first, last}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        keep[a] = keep[b] = 1;
        if (b - a < 2)
            continue;
        const double slope = (values[b] - values[a]) / double(b - a);
        double worst = SimplificationTolerance;
        std::size_t split = 0;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double miss = std::fabs(values[a] + slope * double(i - a) - values[i]);
            if (miss > worst) {
                worst = miss;
                split = i;
            }
        }
        if (split) {
            pending.push_back({a, split});
            pending.push_back({split, b});
        }
    }
}

struct WholeAction
{
    long long atMs;
    long long position;
};

// True when b lies exactly on the line from a to c: dropping it changes nothing.
bool onLine(const WholeAction& a, const WholeAction& b, const WholeAction& c)
{
    return (b.position - a.position) * (c.atMs - a.atMs) ==
           (c.position - a.position) * (b.atMs - a.atMs);
}

void appendInteger(std::string& out, long long value)
{
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%lld", value);
    out.append(text, std::size_t(length));
}

} // namespace

int funscriptPositionToSample(double position)
{
    const double clamped = std::clamp(position, 0.0, 100.0);
    return saturatingRound((clamped - FunscriptRestPosition) * SamplesPerPositionUnit);
}

double sampleToFunscriptPosition(int sample)
{
    return FunscriptRestPosition + double(sample) / SamplesPerPositionUnit;
}

std::vector<int> sampleFunscript(const std::vector<FunscriptAction>& actions,
                                 std::uint32_t intervalMs, std::uint32_t sampleCount,
                                 const CancelFlag* cancel)
{
    std::vector<int> samples(sampleCount, 0);
    if (actions.empty())
        return samples;
    constexpr std::uint32_t CancelCheckSamples = 1 << 16;
    std::size_t next = 0; // first action after the sample's time
    for (std::uint32_t i = 0; i < sampleCount; ++i) {
        if (i % CancelCheckSamples == 0 && isCancelled(cancel))
            break;
        const double timeMs = double(i) * intervalMs;
        while (next < actions.size() && actions[next].atMs <= timeMs)
            ++next;
        double position;
        if (next == 0) {
            position = actions.front().position;
        } else if (next == actions.size()) {
            position = actions.back().position;
        } else {
            const FunscriptAction& a = actions[next - 1];
            const FunscriptAction& b = actions[next];
            position =
                a.position + (b.position - a.position) * (timeMs - a.atMs) / (b.atMs - a.atMs);
        }
        samples[i] = funscriptPositionToSample(position);
    }
    return samples;
}

std::uint32_t funscriptSampleCount(const std::vector<FunscriptAction>& actions,
                                   std::uint32_t intervalMs)
{
    if (actions.empty() || intervalMs == 0)
        return 0;
    const double count = std::floor(actions.back().atMs / intervalMs) + 1;
    return count >= MaxSampleCount ? MaxSampleCount : std::uint32_t(count);
}

std::vector<FunscriptAction> simplifyToFunscript(const std::vector<int>& samples,
                                                 std::uint32_t intervalMs)
{
    const std::size_t count = samples.size();
    if (count == 0)
        return {};
    std::vector<double> values(count);
    std::transform(samples.begin(), samples.end(), values.begin(), sampleToFunscriptPosition);
    std::vector<char> keep(count, 0);
    keep[0] = keep[count - 1] = 1;
    for (std::size_t first = 0; first + 1 < count; first += SimplificationWindow)
        simplifyWindow(values, first, std::min(first + SimplificationWindow, count - 1), keep);

    std::vector<WholeAction> kept;
    for (std::size_t i = 0; i < count; ++i) {
        if (!keep[i])
            continue;
        const WholeAction action{static_cast<long long>(i) * intervalMs,
                                 std::clamp(std::llround(values[i]), 0LL, 100LL)};
        // Rounding can leave a kept point on the line through its neighbours.
        if (kept.size() >= 2 && onLine(kept[kept.size() - 2], kept.back(), action))
            kept.back() = action;
        else
            kept.push_back(action);
    }
    std::vector<FunscriptAction> actions(kept.size());
    std::transform(kept.begin(), kept.end(), actions.begin(), [](const WholeAction& a) {
        return FunscriptAction{double(a.atMs), double(a.position)};
    });
    return actions;
}

namespace {

void appendActions(std::string& out, const std::vector<FunscriptAction>& actions)
{
    out.reserve(out.size() + actions.size() * 24 + 4);
    out += '[';
    for (std::size_t i = 0; i < actions.size(); ++i) {
        out += i ? ",{\"at\":" : "{\"at\":";
        appendInteger(out, std::llround(actions[i].atMs));
        out += ",\"pos\":";
        appendInteger(out, std::llround(actions[i].position));
        out += '}';
    }
    out += ']';
}

} // namespace

std::string funscriptText(const std::vector<FunscriptAction>& actions,
                          const std::vector<FunscriptAxis>& axes)
{
    std::string out = "{\"version\":\"1.0\",\"inverted\":false,\"range\":100,\"actions\":";
    appendActions(out, actions);
    if (!axes.empty()) {
        out += ",\"axes\":[";
        for (std::size_t i = 0; i < axes.size(); ++i) {
            out += i ? ",{\"id\":\"" : "{\"id\":\"";
            out += axes[i].id;
            out += "\",\"actions\":";
            appendActions(out, axes[i].actions);
            out += '}';
        }
        out += ']';
    }
    out += "}\n";
    return out;
}

} // namespace SDK
