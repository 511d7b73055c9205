/*
 * Keeps each movement painter's summary of its samples (block spans and a scale) up to date, and
 * draws from it. SampleChangeCounter holds a generation number and a mutex-guarded list of
 * painters, which enlist in their constructors and leave in their destructors. bumpAndRescan()
 * moves the generation on and has every listed painter rescan on the calling thread. Otherwise
 * scale() compares the painter's ScanMark with the counter and rescans lazily. paint() is also a
 * dispatcher: query and notice devices are answered and return before any drawing, and a
 * PainterDevice gets either per-column spans or a line through the samples.
 */
#include "movement_track_painter.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace {

// Samples from which a column counts as wide (see paint()).
constexpr int WideColumnSamples = 16 * SampleBlocks::BlockSize;

} // namespace

void SampleChangeCounter::bumpAndRescan()
{
    // The bump comes first so that each rescan reads the new generation and marks its scan with
    // it. In the other order, the marks would stay one generation behind and the next paint would
    // scan again.
    bump();
    // Holding the lock for the whole loop stops enlist() or leave() from changing the list
    // mid-loop, so a painter's destructor waits here until these rescans finish.
    std::lock_guard<std::mutex> lock(m_paintersMutex);
    for (RescanningPainter* painter : m_painters)
        painter->rescan();
}

void SampleChangeCounter::enlist(RescanningPainter* painter) const
{
    std::lock_guard<std::mutex> lock(m_paintersMutex);
    m_painters.push_back(painter);
}

void SampleChangeCounter::leave(RescanningPainter* painter) const
{
    std::lock_guard<std::mutex> lock(m_paintersMutex);
    // Erase-remove drops every entry of this painter, even if it was enlisted twice.
    m_painters.erase(std::remove(m_painters.begin(), m_painters.end(), painter), m_painters.end());
}

void answerContentVersion(ContentVersionQuery& query, const SampleChangeCounter* changes,
                          std::uint64_t recordedWrites, std::size_t sampleCount)
{
    query.known = changes != nullptr;
    query.generation = changes ? changes->generation() : 0;
    query.writes = recordedWrites;
    query.sampleCount = sampleCount;
}

MovementTrackPainter::MovementTrackPainter(const std::vector<int>& samples,
                                           std::shared_ptr<const SampleChangeCounter> changes)
    : m_samples(samples), m_changes(std::move(changes))
{
    if (m_changes)
        m_changes->enlist(this);
}

MovementTrackPainter::~MovementTrackPainter()
{
    if (m_changes)
        m_changes->leave(this);
}

std::int64_t MovementTrackPainter::scale()
{
    // Without a counter, isCurrent() is always false, so every call rescans.
    if (!m_scanned.isCurrent(m_changes.get(), m_samples.size()))
        rescan();
    return m_scale.load();
}

void MovementTrackPainter::rescan()
{
    // The generation is read before scanning. If a bump lands mid-scan, the mark keeps the older
    // number and the next scale() scans again rather than trusting results that may be stale.
    const std::uint64_t generation = m_changes ? m_changes->generation() : 0;
    auto blocks = std::make_shared<SampleBlocks>();
    blocks->build(m_samples);
    // FixedScale is the floor. Samples within ±1000 give 32767, while a sample of -40000 gives
    // 40000.
    std::int64_t largest = FixedScale;
    if (!m_samples.empty()) {
        const ValueSpan all = blocks->span(m_samples, 0, static_cast<int>(m_samples.size()));
        largest = std::max({largest, static_cast<std::int64_t>(std::llabs(all.low)),
                            static_cast<std::int64_t>(std::llabs(all.high))});
    }
    // The blocks are swapped whole, so a paint that already took them with atomic_load keeps the
    // old set alive and never sees a half-built one.
    std::atomic_store(&m_blocks, std::shared_ptr<SampleBlocks>(std::move(blocks)));
    m_scale.store(largest);
    m_scanned.set(generation, m_samples.size());
}

void MovementTrackPainter::paint(SDK::IPainterDevice& device, SDK::SampleRange range,
                                 const QRect& target)
{
    // These devices are answered before beginSampleWalk(), which would return nothing for them
    // because they are not a PainterDevice.
    if (auto* query = dynamic_cast<ReadoutQuery*>(&device)) {
        query->text = readoutAt(range.first);
        return;
    }
    if (auto* query = dynamic_cast<DrawingRangeQuery*>(&device)) {
        query->range = drawingRange();
        return;
    }
    if (auto* query = dynamic_cast<ContentVersionQuery*>(&device)) {
        answerContentVersion(*query, m_changes.get(), m_recordedWrites.load(), m_samples.size());
        return;
    }
    if (dynamic_cast<RecordedSamplesNotice*>(&device)) {
        samplesRecorded(range.first, range.second);
        return;
    }
    const std::optional<SampleWalk> walk = beginSampleWalk(device, range, target, m_samples.size());
    if (!walk)
        return;
    const int height = walk->height;
    const std::int64_t valueRange = drawingRange();
    const auto y = [&](int value) { return PlotGeometry::valueY(value, height, valueRange); };
    const auto x = [&](int index) {
        return PlotGeometry::sampleX(walk->right, index, walk->first, walk->last);
    };

    walk->painter->setPenColor(PlotColours::movement());
    const std::shared_ptr<SampleBlocks> blocks = std::atomic_load(&m_blocks);
    // The envelope is used when the range has more samples than the target has columns, e.g.
    // samples 0..9999 over a right edge of 1599.
    if (blocks && walk->last - walk->first > walk->right) {
        // The blocks may be built for an older sample count, so the walk stops at what they cover.
        const int end = std::min(walk->end, static_cast<int>(blocks->sampleCount()));
        for (int column = walk->fromColumn; column <= walk->toColumn; ++column) {
            const PlotGeometry::ColumnSamples covered =
                PlotGeometry::columnSamples(column, walk->right, walk->first, walk->last);
            // Once a column starts at or past the end, neither it nor any later column is drawn.
            if (covered.first >= end)
                break;
            // The last sample of the column before joins the two, as a line through them would.
            int from = std::max(column > 0 ? covered.first - 1 : covered.first, 0);
            int to = std::min(covered.end, end);
            // A column of hundreds of samples reaches out to whole finest blocks at both ends
            // (a few samples of its neighbours, far less than a pixel): no single samples are
            // read, which on a long path are cache misses all over its memory.
            if (covered.end - covered.first >= WideColumnSamples) {
                constexpr int Mask = SampleBlocks::BlockSize - 1;
                // The start rounds down to a multiple of BlockSize, and the end rounds up to one
                // but is clamped to `end`.
                from &= ~Mask;
                to = std::min((to + Mask) & ~Mask, end);
            }
            const ValueSpan span = blocks->span(m_samples, from, to);
            // One fill per column, from the y of its highest value to the y of its lowest.
            walk->painter->drawColumn(column, y(span.high), y(span.low));
        }
        return;
    }
    // beginSampleWalk() guarantees that first is inside the track. Samples that land on the
    // previous point's x are skipped, so no segment is drawn with zero width.
    int previousX = x(walk->first);
    int previousY = y(m_samples[static_cast<std::size_t>(walk->first)]);
    for (int i = walk->first + 1; i < walk->end; i += walk->step) {
        const int currentX = x(i);
        if (currentX == previousX)
            continue;
        const int currentY = y(m_samples[static_cast<std::size_t>(i)]);
        walk->painter->drawLine(previousX, previousY, currentX, currentY);
        previousX = currentX;
        previousY = currentY;
    }
}

std::int64_t MovementTrackPainter::drawingRange()
{
    // This adds a 20% margin: a scale of 32767 gives 39320.
    return static_cast<std::int64_t>(static_cast<double>(scale()) * 1.2);
}

void MovementTrackPainter::samplesRecorded(int from, int to)
{
    // The count goes up even when there are no blocks yet, so a ContentVersionQuery's `writes`
    // changes and the row is drawn afresh.
    m_recordedWrites.fetch_add(1);
    // Before the first scan there are no blocks to refresh; that scan builds them from the samples
    // as written.
    if (const std::shared_ptr<SampleBlocks> blocks = std::atomic_load(&m_blocks))
        blocks->refresh(m_samples, from, to);
}

QString MovementTrackPainter::readoutAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_samples.size())
        return QString();
    return QString::number(m_samples[static_cast<std::size_t>(index)]);
}

MovementTrackPainterFactory::MovementTrackPainterFactory(
    std::shared_ptr<const SampleChangeCounter> changes)
    : m_changes(std::move(changes))
{
}

std::unique_ptr<SDK::IPainter> MovementTrackPainterFactory::create(const std::vector<int>& samples)
{
    // Every painter shares the factory's counter, so one bumpAndRescan() reaches all the painters
    // made here.
    return std::make_unique<MovementTrackPainter>(samples, m_changes);
}
