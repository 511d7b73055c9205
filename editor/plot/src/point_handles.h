#pragma once
// The points of a movement track edited as points, as a row shows them: a handle per point, the
// selected ones marked, and the mouse's events on a row with the value under it.
#include <QEvent>
#include <QPoint>

#include <functional>
#include <vector>

class QPainter;
class TrackPlotWidget;

struct PlotHandle
{
    int index = 0;
    int value = 0;
    bool selected = false;
    bool dragged = false; // where a drag has it now: lines from its neighbours show the result
};

// The handles of a track inside first..last (and the nearest one beyond each side, so that a
// dragged handle's lines reach its neighbours), ascending; none when the track is not edited
// as points.
using PlotHandleSource = std::function<std::vector<PlotHandle>(int trackId, int first, int last)>;

// A mouse press, move or release on a row: the sample and the value under it.
struct PlotPointer
{
    QEvent::Type type = QEvent::None;
    int index = -1;
    int value = 0;
    QPoint pos; // in the row's plot
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    const TrackPlotWidget* plot = nullptr;
};

namespace PointHandles {

// Half the side of a handle's square, in pixels; a press this near to a handle (and a pixel
// more) takes it.
constexpr int HalfSize = 3;
constexpr int GrabDistancePx = HalfSize + 2;

// Draws the handles at x(index), y(value).
void paint(QPainter& painter, const std::vector<PlotHandle>& handles,
           const std::function<int(int)>& x, const std::function<int(int)>& y);

} // namespace PointHandles
