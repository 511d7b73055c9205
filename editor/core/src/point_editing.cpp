#include "editor/point_editing.h"

#include "sdk/funscript.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PointEditing {
namespace {

int clampValue(int value)
{
    return std::clamp(value, -ValueLimit, ValueLimit);
}

// The segments on both sides of points[k]: from its left neighbour (or itself) to its right one.
SampleSpan spanAround(const PathPoints& points, std::size_t k)
{
    return {k > 0 ? points[k - 1].index : points[k].index,
            k + 1 < points.size() ? points[k + 1].index : points[k].index};
}

int lineValue(const PathPoint& a, const PathPoint& b, int index)
{
    const double t = double(index - a.index) / double(b.index - a.index);
    return int(std::lround(a.value + (b.value - a.value) * t));
}

} // namespace

PathPoints derive(const std::vector<int>& samples, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, int(samples.size()) - 1);
    if (first > last)
        return {};
    const std::vector<int> range(samples.begin() + first, samples.begin() + last + 1);
    // At 1 ms a sample the exporter's times are the samples' offsets in the range; its error
    // bound does not depend on the interval.
    const std::vector<SDK::FunscriptAction> actions = SDK::simplifyToFunscript(range, 1);
    PathPoints points;
    points.reserve(actions.size());
    for (const SDK::FunscriptAction& action : actions)
        points.push_back({first + int(std::llround(action.atMs)),
                          SDK::funscriptPositionToSample(action.position)});
    return points;
}

int snapToFrame(int index, std::uint32_t intervalMs, double frameRateHz)
{
    if (!(frameRateHz > 0) || intervalMs == 0)
        return index;
    const double frameMs = 1000.0 / frameRateHz;
    const double frame = std::round(double(index) * intervalMs / frameMs);
    return std::max(0, int(std::lround(frame * frameMs / intervalMs)));
}

PointEdit insert(const PathPoints& points, PathPoint point)
{
    point.value = clampValue(point.value);
    PointEdit edit{points, {}};
    auto at = edit.points.begin() + (firstAtOrAfter(points, point.index) - points.begin());
    if (at != edit.points.end() && at->index == point.index) {
        if (at->value == point.value)
            return edit;
        at->value = point.value;
    } else {
        at = edit.points.insert(at, point);
    }
    edit.spans.push_back(spanAround(edit.points, std::size_t(at - edit.points.begin())));
    return edit;
}

namespace {

// Which points the listed positions name (unknown ones left out).
std::vector<char> listed(const PathPoints& points, const std::vector<std::size_t>& which)
{
    std::vector<char> named(points.size(), 0);
    for (std::size_t k : which) {
        if (k < points.size())
            named[k] = 1;
    }
    return named;
}

// Calls run(first, end) for each run of neighbouring moving points (first..end exclusive).
template <typename Run> void forEachRun(const std::vector<char>& moving, const Run& run)
{
    for (std::size_t k = 0; k < moving.size();) {
        if (!moving[k]) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < moving.size() && moving[end])
            ++end;
        run(k, end);
        k = end;
    }
}

} // namespace

PathPoint clampedOffset(const PathPoints& points, const std::vector<std::size_t>& which,
                        PathPoint offset, int sampleCount)
{
    const std::vector<char> moving = listed(points, which);
    if (sampleCount < 1 || std::find(moving.begin(), moving.end(), 1) == moving.end())
        return {};
    std::int64_t lowIndex = std::numeric_limits<int>::min();
    std::int64_t highIndex = std::numeric_limits<int>::max();
    std::int64_t lowValue = lowIndex;
    std::int64_t highValue = highIndex;
    forEachRun(moving, [&](std::size_t k, std::size_t end) {
        // A run of moving points keeps its spacing: its ends stop beside the points that stay.
        for (std::size_t m = k; m < end; ++m) {
            lowValue = std::max<std::int64_t>(lowValue, -ValueLimit - points[m].value);
            highValue = std::min<std::int64_t>(highValue, ValueLimit - points[m].value);
        }
        const int low = k > 0 ? points[k - 1].index + 1 : 0;
        const int high = end < points.size() ? points[end].index - 1 : sampleCount - 1;
        lowIndex = std::max<std::int64_t>(lowIndex, low - points[k].index);
        highIndex = std::min<std::int64_t>(highIndex, high - points[end - 1].index);
    });
    // (A point beyond the value range, derived from samples beyond it, is pulled within it; a
    // group with points beyond both ends keeps its values.)
    const auto within = [](std::int64_t wanted, std::int64_t low, std::int64_t high) {
        return int(low > high ? 0 : std::clamp(wanted, low, high));
    };
    return {within(offset.index, lowIndex, highIndex), within(offset.value, lowValue, highValue)};
}

PointEdit moveTogether(const PathPoints& points, const std::vector<std::size_t>& which,
                       PathPoint offset, int sampleCount)
{
    PointEdit edit{points, {}};
    const PathPoint by = clampedOffset(points, which, offset, sampleCount);
    if (by == PathPoint())
        return edit;
    forEachRun(listed(points, which), [&](std::size_t k, std::size_t end) {
        for (std::size_t m = k; m < end; ++m) {
            edit.points[m].index += by.index;
            edit.points[m].value += by.value;
        }
        // A first or last point moved away from the others leaves the samples it passed over as
        // they are: they are outside the points now.
        const SampleSpan span{
            k > 0 ? points[k - 1].index : std::min(points[k].index, edit.points[k].index),
            end < points.size() ? points[end].index
                                : std::max(points[end - 1].index, edit.points[end - 1].index)};
        if (!edit.spans.empty() && edit.spans.back().last >= span.first)
            edit.spans.back().last = span.last;
        else
            edit.spans.push_back(span);
    });
    return edit;
}

PointEdit move(const PathPoints& points, std::size_t which, PathPoint to, int sampleCount)
{
    if (which >= points.size())
        return PointEdit{points, {}};
    const PathPoint from = points[which];
    return moveTogether(points, {which}, {to.index - from.index, to.value - from.value},
                        sampleCount);
}

PointEdit remove(const PathPoints& points, const std::vector<std::size_t>& which)
{
    std::vector<char> gone(points.size(), 0);
    for (std::size_t k : which) {
        if (k < points.size())
            gone[k] = 1;
    }
    PointEdit edit;
    for (std::size_t k = 0; k < points.size();) {
        if (!gone[k]) {
            edit.points.push_back(points[k++]);
            continue;
        }
        // A run of removed points: the kept points on both sides now join.
        std::size_t end = k;
        while (end < points.size() && gone[end])
            ++end;
        const SampleSpan span{k > 0 ? points[k - 1].index : points[k].index,
                              end < points.size() ? points[end].index : points[end - 1].index};
        if (!edit.spans.empty() && edit.spans.back().last >= span.first)
            edit.spans.back().last = span.last;
        else
            edit.spans.push_back(span);
        k = end;
    }
    return edit;
}

void draw(const PathPoints& points, const std::vector<SampleSpan>& spans, std::vector<int>& samples)
{
    const int count = int(samples.size());
    for (const SampleSpan& span : spans) {
        auto k = firstAtOrAfter(points, span.first);
        if (k != points.begin())
            --k; // the segment reaching into the span from its left
        for (; k != points.end() && k->index <= span.last; ++k) {
            if (k->index >= span.first && k->index < count)
                samples[std::size_t(k->index)] = k->value;
            const auto next = k + 1;
            if (next == points.end())
                break;
            const int from = std::max(k->index + 1, span.first);
            const int to = std::min({next->index - 1, span.last, count - 1});
            for (int i = from; i <= to; ++i)
                samples[std::size_t(i)] = lineValue(*k, *next, i);
        }
    }
}

PathPoints::const_iterator firstAtOrAfter(const PathPoints& points, int index)
{
    return std::lower_bound(points.begin(), points.end(), index,
                            [](const PathPoint& p, int i) { return p.index < i; });
}

} // namespace PointEditing
