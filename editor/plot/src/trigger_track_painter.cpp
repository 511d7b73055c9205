/*
 * Draws the trigger track over a pixel span and answers side questions through the same paint()
 * entry point, chosen by the device's dynamic type. A ReadoutQuery gets the channels at one index.
 * A ContentVersionQuery gets the change counter's state and the count of recorded writes. A
 * RecordedSamplesNotice re-reads the block summaries over the written span. Any other device is
 * drawn on: the blocks are rescanned if the scan mark is stale, then the channels fired in each
 * pixel column are ORed together and each channel's runs of columns are drawn as lines.
 */
#include "trigger_track_painter.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"

#include <QObject>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>

QColor PlotColours::triggerChannel(int channel)
{
    static const QColor colours[TriggerTrackPainter::ChannelCount] = {
        QColor(255, 80, 80),  QColor(255, 170, 60), QColor(240, 240, 80),  QColor(120, 230, 90),
        QColor(80, 220, 220), QColor(90, 150, 255), QColor(190, 120, 255), QColor(255, 120, 200),
    };
    // An out-of-range channel takes the nearest end colour, so -1 gives the first and 9 the last.
    return colours[std::clamp(channel, 0, TriggerTrackPainter::ChannelCount - 1)];
}

namespace {

// Columns below which a mark also gets its tick, and the tick's half height.
constexpr int NarrowMarkColumns = 3;
constexpr int TickHalfHeight = 2;

} // namespace

TriggerTrackPainter::TriggerTrackPainter(const std::vector<unsigned char>& samples,
                                         std::shared_ptr<const SampleChangeCounter> changes)
    : m_samples(samples), m_changes(std::move(changes))
{
    // The destructor leaves the counter again, so the counter is not left holding this painter
    // after it is gone.
    if (m_changes)
        m_changes->enlist(this);
}

TriggerTrackPainter::~TriggerTrackPainter()
{
    if (m_changes)
        m_changes->leave(this);
}

void TriggerTrackPainter::rescan()
{
    // The generation is read before the build. A change that lands during the build leaves the
    // mark stale, so the next paint scans again.
    const std::uint64_t generation = m_changes ? m_changes->generation() : 0;
    auto blocks = std::make_shared<TriggerBlocks>();
    blocks->build(m_samples);
    // The new blocks are published whole, so a paint that already loaded the old ones keeps a
    // complete set.
    std::atomic_store(&m_blocks, std::shared_ptr<TriggerBlocks>(std::move(blocks)));
    m_scanned.set(generation, m_samples.size());
}

void TriggerTrackPainter::paint(SDK::IPainterDevice& device, SDK::SampleRange range,
                                const QRect& target)
{
    if (auto* query = dynamic_cast<ReadoutQuery*>(&device)) {
        query->text = readoutAt(range.first);
        return;
    }
    if (auto* query = dynamic_cast<ContentVersionQuery*>(&device)) {
        answerContentVersion(*query, m_changes.get(), m_recordedWrites.load(), m_samples.size());
        return;
    }
    if (dynamic_cast<RecordedSamplesNotice*>(&device)) {
        if (const std::shared_ptr<TriggerBlocks> blocks = std::atomic_load(&m_blocks))
            blocks->refresh(m_samples, range.first, range.second);
        // Counting the write makes the ContentVersionQuery answer differ after recording, even
        // when the change counter did not move.
        m_recordedWrites.fetch_add(1);
        return;
    }
    const std::optional<SampleWalk> walk = beginSampleWalk(device, range, target, m_samples.size());
    if (!walk)
        return;
    if (!m_scanned.isCurrent(m_changes.get(), m_samples.size()))
        rescan();
    const std::shared_ptr<TriggerBlocks> blocks = std::atomic_load(&m_blocks);
    // The blocks may cover fewer samples than the walk if they were built before the track grew.
    const int end = std::min(walk->end, static_cast<int>(blocks->sampleCount()));
    // The channels fired in each pixel column.
    std::vector<unsigned char> columns;
    columns.reserve(static_cast<std::size_t>(walk->toColumn - walk->fromColumn) + 1);
    for (int column = walk->fromColumn; column <= walk->toColumn; ++column) {
        const PlotGeometry::ColumnSamples covered =
            PlotGeometry::columnSamples(column, walk->right, walk->first, walk->last);
        // Columns past the last scanned sample end the loop and stay unpainted.
        if (covered.first >= end)
            break;
        columns.push_back(blocks->span(m_samples, covered.first, std::min(covered.end, end)).fired);
    }
    const int columnCount = static_cast<int>(columns.size());
    for (int channel = 0; channel < ChannelCount; ++channel) {
        // Channel 0 is bit 0x80. Its line sits at (channel + 1) / 9 of the height, so a height of
        // 90 puts channel 0 at y 10.
        const int mask = 0x80 >> channel;
        const int y = static_cast<int>(walk->height * (channel + 1) / 9.0);
        walk->painter->setPenColor(PlotColours::triggerChannel(channel));
        for (int column = 0; column < columnCount;) {
            if (!(columns[static_cast<std::size_t>(column)] & mask)) {
                ++column;
                continue;
            }
            const int from = column;
            while (column < columnCount && (columns[static_cast<std::size_t>(column)] & mask))
                ++column;
            const int x = walk->fromColumn + from;
            walk->painter->drawLine(x, y, walk->fromColumn + column - 1, y);
            // A run shorter than three columns also gets an upright tick from y - 2 to y + 2.
            if (column - from < NarrowMarkColumns)
                walk->painter->drawColumn(x, y - TickHalfHeight, y + TickHalfHeight);
        }
    }
}

QString TriggerTrackPainter::readoutAt(int index) const
{
    // An index outside the track gives an empty string rather than "no trigger".
    if (index < 0 || static_cast<std::size_t>(index) >= m_samples.size())
        return QString();
    QStringList fired;
    for (int channel = 0; channel < ChannelCount; ++channel) {
        if (m_samples[static_cast<std::size_t>(index)] & (0x80 >> channel))
            fired << QString::number(channel + 1);
    }
    // Channels are numbered from 1 in the text, so a sample of 0x81 reads "channels 1 8".
    return fired.isEmpty() ? QObject::tr("no trigger")
                           : QObject::tr("channels %1").arg(fired.join(QLatin1Char(' ')));
}
