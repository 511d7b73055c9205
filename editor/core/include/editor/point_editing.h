#pragma once
// Editing a movement track as points: each point is a sample index and a value, and the samples
// between two neighbouring points follow the straight line between them, as funscript players
// interpolate between actions. Samples before the first and after the last point are not the
// points' business and stay as they are. An edit rewrites only the segments around the points it
// touches (its spans); every other sample keeps its value.
#include <cstddef>
#include <cstdint>
#include <vector>

struct PathPoint
{
    int index = 0; // sample index
    int value = 0; // movement value, -32767..32767

    bool operator==(const PathPoint& other) const
    {
        return index == other.index && value == other.value;
    }
    bool operator!=(const PathPoint& other) const { return !(*this == other); }
};
using PathPoints = std::vector<PathPoint>; // ascending index, one point per index

// Samples first..last, both inclusive.
struct SampleSpan
{
    int first = 0;
    int last = 0;

    bool operator==(const SampleSpan& other) const
    {
        return first == other.first && last == other.last;
    }
};

// What an edit makes of the points, and the samples it rewrites (ascending, not overlapping).
struct PointEdit
{
    PathPoints points;
    std::vector<SampleSpan> spans;
    bool changes() const { return !spans.empty(); }
};

namespace PointEditing {

// The largest movement value a point takes (a funscript's 0 and 100).
constexpr int ValueLimit = 32767;

// The points of samples first..last (clamped to the track) as the funscript exporter writes
// them: its first and last sample and as few between as keep every sample of the range within
// the exporter's error bound of the line through them. Empty for an empty track or range.
PathPoints derive(const std::vector<int>& samples, int first, int last);

// The sample nearest to the video frame nearest to `index` (frameRateHz > 0); `index` itself
// when the frame rate is not known (0 or less).
int snapToFrame(int index, std::uint32_t intervalMs, double frameRateHz);

// Adds a point (its value clamped to +-ValueLimit); one at the same index takes the new value.
PointEdit insert(const PathPoints& points, PathPoint point);
// Moves points[which] to `to`: its index stays strictly between its neighbours' (it cannot pass
// them) and within 0..sampleCount - 1, its value within +-ValueLimit.
PointEdit move(const PathPoints& points, std::size_t which, PathPoint to, int sampleCount);
// The offset (in samples and value) by which the points at the listed positions move together,
// cut short so that none passes a point left where it is or leaves 0..sampleCount - 1 or
// +-ValueLimit; (0, 0) when no listed position is a point.
PathPoint clampedOffset(const PathPoints& points, const std::vector<std::size_t>& which,
                        PathPoint offset, int sampleCount);
// Moves the points at the listed positions (unknown ones are ignored) by the same offset, cut
// short as clampedOffset() says.
PointEdit moveTogether(const PathPoints& points, const std::vector<std::size_t>& which,
                       PathPoint offset, int sampleCount);
// Removes the points at the listed positions in `points` (unknown ones are ignored).
PointEdit remove(const PathPoints& points, const std::vector<std::size_t>& which);

// Writes the straight lines between neighbouring points into the samples of the spans (the
// points' own samples included; a lone point in a span sets its sample). Indices beyond the
// track are skipped.
void draw(const PathPoints& points, const std::vector<SampleSpan>& spans,
          std::vector<int>& samples);

// The first point at or after sample `index`.
PathPoints::const_iterator firstAtOrAfter(const PathPoints& points, int index);

} // namespace PointEditing
