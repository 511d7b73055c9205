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

// Samples per pixel column.
inline int sampleStep(int first, int last, int width)
{
    return width > 0 ? (last - first) / width + 1 : 1;
}

} // namespace PlotGeometry
