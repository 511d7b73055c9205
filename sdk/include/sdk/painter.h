#pragma once
// Drawing hooks of the tracks. The drawing itself belongs to the editor's track plot; the
// motion data core only forwards the calls.
#include <QRect>
#include <memory>
#include <utility>
#include <vector>

namespace SDK {

// What a painter draws on; defined by the editor's track plot.
class IPainterDevice
{
public:
    virtual ~IPainterDevice() = default;
};

using SampleRange = std::pair<int, int>; // first and last visible sample index

class IPainter
{
public:
    virtual ~IPainter() = default;
    virtual void paint(IPainterDevice& device, SampleRange range, const QRect& target) = 0;
};

// Builds the painter of one track over that track's sample array (which outlives it).
template <typename T> class ITrackPainterFactory
{
public:
    virtual ~ITrackPainterFactory() = default;
    virtual std::unique_ptr<IPainter> create(const std::vector<T>& samples) = 0;
};

using IMovementTrackPainterFactory = ITrackPainterFactory<int>;
using ITriggerTrackPainterFactory = ITrackPainterFactory<unsigned char>;

} // namespace SDK
