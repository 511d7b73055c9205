#pragma once
// Where samples sit in a row and which sample lies under the mouse (integer pixel arithmetic).
#include <QtGlobal>

#include <algorithm>
#include <cstdint>

namespace PlotGeometry {

// x of sample `index` in a rectangle whose right edge is `right`, for the view first..last.
inline int sampleX(int right, int index, int first, int last)
{
    if (last == first)
        return 0;
    return static_cast<int>(static_cast<float>(right) * static_cast<float>(index - first) /
                            static_cast<float>(last - first));
}

// Sample under x (clamped to the row); the caller checks that there is a motion path.
inline int sampleAt(int x, int right, int first, int last)
{
    if (right <= 0)
        return first;
    const std::int64_t clamped = std::max(0, std::min(x, right));
    return first + static_cast<int>(static_cast<std::int64_t>(last - first) * clamped / right);
}

// The samples pixel column `column` stands for, first..end (exclusive), in a rectangle whose
// right edge is `right`, for the view first..last: those whose x is that column, or, zoomed in
// so far that no sample lands on the column, the one whose step it lies in. The caller clips
// the end to the samples it has.
struct ColumnSamples
{
    int first;
    int end;
};
inline ColumnSamples columnSamples(int column, int right, int first, int last)
{
    if (right <= 0)
        return {first, last + 1};
    const std::int64_t span = last - first;
    const auto ceilAt = [&](std::int64_t x) {
        return first + static_cast<int>((x * span + right - 1) / right);
    };
    const int end = column >= right ? last + 1 : ceilAt(column + 1);
    const int start = ceilAt(column);
    return {start < end ? start : end - 1, end};
}

// y of a movement value in a row `height` pixels high that spans -range..range (0 in the
// middle), as the movement painter draws it.
inline int valueY(int value, int height, std::int64_t range)
{
    if (range == 0)
        return height / 2;
    return static_cast<int>(static_cast<float>(height / 2) - static_cast<float>(height) *
                                                                 static_cast<float>(value) * 0.5f /
                                                                 static_cast<float>(range));
}

// The movement value at y, the inverse of valueY (rounded).
inline int valueAtY(int y, int height, std::int64_t range)
{
    if (height <= 0)
        return 0;
    const double value = 2.0 * static_cast<double>(height / 2 - y) * static_cast<double>(range) /
                         static_cast<double>(height);
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

// Samples per pixel column.
inline int sampleStep(int first, int last, int width)
{
    return width > 0 ? (last - first) / width + 1 : 1;
}

} // namespace PlotGeometry
