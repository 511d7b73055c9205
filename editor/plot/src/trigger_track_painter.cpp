#include "trigger_track_painter.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"

#include <QRect>

#include <algorithm>

QColor PlotColours::triggerChannel(int channel)
{
    static const QColor colours[TriggerTrackPainter::ChannelCount] = {
        QColor(255, 80, 80),  QColor(255, 170, 60), QColor(240, 240, 80),  QColor(120, 230, 90),
        QColor(80, 220, 220), QColor(90, 150, 255), QColor(190, 120, 255), QColor(255, 120, 200),
    };
    return colours[std::clamp(channel, 0, TriggerTrackPainter::ChannelCount - 1)];
}

void TriggerTrackPainter::paint(SDK::IPainterDevice& device, SDK::SampleRange range,
                                const QRect& target)
{
    const std::optional<SampleWalk> walk = beginSampleWalk(device, range, target, m_samples.size());
    if (!walk)
        return;
    const auto x = [&](int index) {
        return PlotGeometry::sampleX(walk->right, index, walk->first, walk->last);
    };
    for (int channel = 0; channel < ChannelCount; ++channel) {
        const int mask = 0x80 >> channel;
        const int y = static_cast<int>(walk->height * (channel + 1) / 9.0);
        walk->painter->setPenColor(PlotColours::triggerChannel(channel));
        int previousX = x(walk->first);
        bool previousSet = (m_samples[static_cast<std::size_t>(walk->first)] & mask) != 0;
        for (int i = walk->first + 1; i < walk->end; i += walk->step) {
            const int currentX = x(i);
            if (currentX == previousX)
                continue;
            const bool set = (m_samples[static_cast<std::size_t>(i)] & mask) != 0;
            if (set && previousSet)
                walk->painter->drawLine(previousX, y, currentX, y);
            previousX = currentX;
            previousSet = set;
        }
    }
}
