/*
 * Draws one track row's plot and turns mouse and wheel input over it into sample indices and
 * signals. paintEvent puts the black background, the recorded band and the track painter's drawing
 * (all through paintTrack) on a kept image for enabled tracks. That image is rebuilt when
 * TrackImageKey changes and filled band by band as parts are exposed; disabled tracks are drawn
 * straight at half opacity. Selection, grid, point handles, play cursor and the hover readout then
 * go over it on every paint. The view (first, last, sample count, cursor, selection) comes from
 * the shared TrackPlotWidgetState, and the track painter is asked for readouts, value range and
 * content version through query objects passed to its paint method.
 */
#include "track_plot_widget.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"
#include "time_labels.h"
#include "track_plot_widget_state.h"

#include "sdk/track_storage.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>

namespace {

// paintEvent draws grid lines at the multiples of this after the view's first sample, or fills the
// whole row when they would outnumber the pixel columns.
constexpr int GridSpacing = 1000;    // samples between grid lines
// wheelEvent adds up partial turns until they reach this, so a wheel that reports 40 per event
// gives one notch on every third event.
constexpr int EighthsPerNotch = 120; // a wheel's angle delta per notch (15 degrees)

// Translucent one-pixel lines at every GridSpacing-th sample from `from` to `last`. Many of them
// (a thousand at full zoom-out) go on an image drawn in one call, made once per view and size and
// shared by the rows, since translucent lines drawn one by one take milliseconds.
template <typename X>
void paintGridLines(QPainter& painter, const QRect& area, int from, int last, const X& x)
{
    // Below this many lines each one is filled directly: first 0 and last 50000 gives 50 fills,
    // with no image built.
    constexpr int ManyLines = 64;
    if ((last - from) / GridSpacing < ManyLines) {
        for (int index = from; index <= last; index += GridSpacing)
            painter.fillRect(QRect(x(index), 0, 1, area.height()), PlotColours::grid());
        return;
    }
    // One image and key for every call of this instantiation, so rows of the same size showing the
    // same view reuse it.
    static QImage lines;
    static std::tuple<int, int, int, QSize> linesFor;
    // x(from) is part of the key, so a change in the row's width mapping rebuilds the image even
    // when from and last stay.
    const auto key = std::make_tuple(from, last, x(from), area.size());
    if (lines.size() != area.size() || linesFor != key) {
        // One scanline is built with the line columns set, then copied to every row of the image,
        // which is cheaper than drawing the lines.
        QImage strip(area.width(), 1, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        // The image format is premultiplied, so the grid colour's translucent value must be
        // premultiplied before it is written as a raw pixel.
        const QRgb premultiplied = qPremultiply(PlotColours::grid().rgba());
        auto* pixels = reinterpret_cast<QRgb*>(strip.scanLine(0));
        for (int index = from; index <= last; index += GridSpacing) {
            const int column = x(index);
            // Columns that fall outside the image are skipped rather than written past the
            // scanline.
            if (column >= 0 && column < area.width())
                pixels[column] = premultiplied;
        }
        lines = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(lines.scanLine(y), strip.constScanLine(0),
                        static_cast<std::size_t>(area.width()) * sizeof(QRgb));
        linesFor = key;
    }
    // The whole image, transparent except for the line columns, goes over the row in one call.
    painter.drawImage(area.topLeft(), lines);
}

} // namespace

TrackPlotWidget::TrackPlotWidget(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_source(source)
{
    // Tracking is on so moves without a pressed button still update the readout and emit
    // moveEvent.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(72);
}

int TrackPlotWidget::positionAt(int x) const
{
    // A sample count below 1 (-1 for no motion path) or no storage gives -1, which every mouse
    // handler here treats as "no sample under the mouse".
    if (!m_source.storage || m_state.sampleCount() < 1)
        return -1;
    return PlotGeometry::sampleAt(x, rect().right(), m_state.first(), m_state.last());
}

int TrackPlotWidget::samplesAcross(int pixels) const
{
    // 64-bit maths keeps span times pixels from overflowing, and a right edge of at least 1 avoids
    // a division by zero; the result truncates, e.g. span 10000 over right 999 with 50 pixels
    // gives 500000 / 999 = 500.
    const std::int64_t right = std::max(rect().right(), 1);
    const std::int64_t span = std::max(m_state.last() - m_state.first(), 0);
    return static_cast<int>(span * pixels / right);
}

QString TrackPlotWidget::readoutAt(int x) const
{
    const int index = positionAt(x);
    if (index < 0)
        return QString();
    // The query is filled by the track painter for the one sample; without a painter its text
    // stays empty and only the time is shown.
    ReadoutQuery query;
    if (SDK::IPainter* painter = m_source.storage->trackPainter(m_source.trackId))
        painter->paint(query, {index, index}, QRect());
    const qint64 intervalMs = m_source.storage->interval();
    // Hours are shown when the whole path lasts at least an hour (3600000 ms), e.g. index 1234 at
    // 10 ms gives 12340 ms.
    const QString time =
        formatTime(index * intervalMs, TimePrecision::Hundredths,
                   static_cast<qint64>(m_state.sampleCount()) * intervalMs >= 3600000);
    return query.text.isEmpty() ? time : time + QStringLiteral("   ") + query.text;
}

std::int64_t TrackPlotWidget::drawingRange() const
{
    // The painter is asked with an empty range and rect; with no storage or painter the query's
    // own default range is returned.
    DrawingRangeQuery query;
    if (m_source.storage) {
        if (SDK::IPainter* painter = m_source.storage->trackPainter(m_source.trackId))
            painter->paint(query, {0, 0}, QRect());
    }
    return query.range;
}

int TrackPlotWidget::valueAt(int y) const
{
    return PlotGeometry::valueAtY(y, height(), drawingRange());
}

QPoint TrackPlotWidget::pixelOf(int index, int value) const
{
    return QPoint(PlotGeometry::sampleX(rect().right(), index, m_state.first(), m_state.last()),
                  PlotGeometry::valueY(value, height(), drawingRange()));
}

void TrackPlotWidget::emitPointer(QMouseEvent* event)
{
    PlotPointer pointer;
    pointer.type = event->type();
    // Pointer events are dropped when the mouse is not over a sample.
    pointer.index = positionAt(event->pos().x());
    if (pointer.index < 0)
        return;
    pointer.value = valueAt(event->pos().y());
    pointer.pos = event->pos();
    pointer.button = event->button();
    pointer.modifiers = event->modifiers();
    pointer.plot = this;
    emit pointerEvent(pointer);
}

QRect TrackPlotWidget::readoutBox(int x, const QString& text) const
{
    const QFontMetrics metrics = fontMetrics();
    // The box sits 2 pixels from the top, 8 pixels wider than the text.
    QRect box(0, 2, metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
    // Beside the mouse, on whichever side has room.
    const int leftOfMouse = x - 8 - box.width();
    // It goes right of the mouse when it fits there or when the left would run past 0; e.g. width
    // 400, x 380 and a box 100 wide: 488 exceeds 400 and 380 - 8 - 100 = 272 is not below 0, so
    // the box starts at 272.
    box.moveLeft(x + 8 + box.width() <= width() || leftOfMouse < 0 ? x + 8 : leftOfMouse);
    return box;
}

QRect TrackPlotWidget::readoutArea(int x) const
{
    const QString text = readoutAt(x);
    if (x < 0 || text.isEmpty())
        return QRect();
    // The area is the box plus the one-pixel dotted line column, which is what must be repainted
    // when the readout moves or goes.
    return readoutBox(x, text).united(QRect(x, 0, 1, height()));
}

void TrackPlotWidget::paintReadout(QPainter& painter)
{
    const QString text = readoutAt(m_hoverX);
    if (text.isEmpty())
        return;
    // Opacity is reset because a disabled row was drawn at half opacity with the same painter.
    painter.setOpacity(1.0);
    painter.setPen(QPen(PlotColours::cursor(), 1, Qt::DotLine));
    painter.drawLine(m_hoverX, 0, m_hoverX, rect().bottom());
    const QRect box = readoutBox(m_hoverX, text);
    painter.fillRect(box, QColor(20, 20, 20, 220));
    painter.setPen(QColor(Qt::white));
    painter.drawText(box, Qt::AlignCenter, text);
}

void TrackPlotWidget::paintTrack(QPainter& painter, QImage* image, const QRect& exposed)
{
    const QRect area = rect();
    const int right = area.right();
    const int first = m_state.first();
    const int last = m_state.last();
    const int count = m_state.sampleCount();
    // x maps a sample index to a column between 0 and the row's right edge for the view
    // first..last.
    const auto x = [&](int index) { return PlotGeometry::sampleX(right, index, first, last); };

    painter.fillRect(area, Qt::black);
    painter.setPen(PlotColours::grid());
    painter.drawLine(0, area.height() / 2, right, area.height() / 2);
    // With no samples or an empty view only the black and the middle line are drawn.
    if (count < 1 || last <= first)
        return;

    // The band is clipped to the view and to the last sample, and drawn only when its end lies
    // beyond its start.
    const int recordedFrom = std::max(m_recordedRange.x(), first);
    const int recordedTo = std::min({m_recordedRange.y(), last, count - 1});
    if (recordedTo > recordedFrom)
        painter.fillRect(QRect(QPoint(x(recordedFrom), 0), QPoint(x(recordedTo), area.bottom())),
                         PlotColours::recorded());
    SDK::IPainter* trackPainter =
        m_source.storage ? m_source.storage->trackPainter(m_source.trackId) : nullptr;
    if (!trackPainter)
        return;
    // On the image the device can write columns straight into its pixels; without one it goes
    // through the painter alone.
    std::optional<PainterDevice> device;
    if (image)
        device.emplace(painter, *image);
    else
        device.emplace(painter);
    // The device is told which columns are exposed, while the painter still gets the whole view
    // range and area.
    device->setExposedColumns(exposed.left(), exposed.right());
    trackPainter->paint(*device, {first, last}, area);
}

TrackPlotWidget::TrackImageKey TrackPlotWidget::trackImageKey() const
{
    TrackImageKey key;
    SDK::IPainter* trackPainter =
        m_source.storage ? m_source.storage->trackPainter(m_source.trackId) : nullptr;
    // The painter reports whether it can tell a change (known), a generation, a write count and
    // its sample count; all of them go into the key.
    if (trackPainter) {
        ContentVersionQuery query;
        trackPainter->paint(query, {0, 0}, QRect());
        key.known = query.known;
        key.generation = query.generation;
        key.writes = query.writes;
        key.trackSamples = query.sampleCount;
    } else {
        // Without a painter the image holds only black and the recorded band, which the view
        // fields and recorded range cover, so it can be kept.
        key.known = true;
    }
    key.painter = trackPainter;
    key.first = m_state.first();
    key.last = m_state.last();
    key.sampleCount = m_state.sampleCount();
    key.recordedRange = m_recordedRange;
    return key;
}

bool TrackPlotWidget::TrackImageKey::operator==(const TrackImageKey& other) const
{
    // The recorded range is compared apart from the tie, so a growing recording invalidates the
    // image as well.
    return std::tie(known, painter, generation, writes, trackSamples, first, last, sampleCount) ==
               std::tie(other.known, other.painter, other.generation, other.writes,
                        other.trackSamples, other.first, other.last, other.sampleCount) &&
           recordedRange == other.recordedRange;
}

void TrackPlotWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    // A row with no storage counts as active; only a disabled track is painted uncached at half
    // opacity.
    const bool active = !m_source.storage || m_source.storage->isTrackEnabled(m_source.trackId);
    const QRect area = rect();
    const QRect exposed = event->rect().intersected(area);
    if (active) {
        // Black, the recorded part and the track on an image of the row's own (its columns
        // written straight into its pixels), kept while the view and the samples stay as they
        // were: a paint then copies it, opaque, in one go.
        // (As many pixels as the screen has there: on a high-density screen the painter draws
        // on it scaled, and the columns go through the painter's fill.)
        const TrackImageKey key = trackImageKey();
        // The image has device pixels, e.g. a 400 by 80 row at ratio 1.5 gives 600 by 120.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
        // An unknown key repaints the exposed part on every paint, and any key, size or ratio
        // change forgets what the image held.
        if (!key.known || key != m_trackImageKey || m_trackImage.size() != pixels ||
            m_trackImage.devicePixelRatio() != ratio) {
            // The image is reallocated only when its size or ratio changed; a key change alone
            // reuses the pixels and just empties the valid region.
            if (m_trackImage.size() != pixels || m_trackImage.devicePixelRatio() != ratio) {
                m_trackImage = QImage(pixels, QImage::Format_RGB32);
                m_trackImage.setDevicePixelRatio(ratio);
            }
            m_trackImageValid = QRegion();
            m_trackImageKey = key;
        }
        // Only what is exposed and not yet valid is painted; its bounding rectangle may take in
        // valid columns too, which are then drawn again.
        const QRegion missing = QRegion(exposed).subtracted(m_trackImageValid);
        if (!missing.isEmpty()) {
            const QRect band = missing.boundingRect();
            QPainter imagePainter(&m_trackImage);
            // Only the band: what the painters draw beside it (a mark cut at its edge) must
            // not land on columns drawn whole before.
            imagePainter.setClipRect(band);
            paintTrack(imagePainter, &m_trackImage, band);
            m_trackImageValid += band;
        }
        // The exposed rectangle is scaled to device pixels to pick the matching part of the image.
        const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
        painter.drawImage(QRectF(exposed), m_trackImage, source);
    } else {
        painter.setOpacity(0.5);
        paintTrack(painter, nullptr, exposed);
    }

    const int right = area.right();
    const int first = m_state.first();
    const int last = m_state.last();
    const auto x = [&](int index) { return PlotGeometry::sampleX(right, index, first, last); };
    // Overlays need samples and a view wider than one sample.
    if (m_state.sampleCount() < 1 || last <= first)
        return;

    if (m_state.hasSelection()) {
        const QPoint selection = m_state.selection();
        // The selection may run either way, so its ends are ordered and then clamped to the view.
        const int start = std::clamp(std::min(selection.x(), selection.y()), first, last);
        const int end = std::clamp(std::max(selection.x(), selection.y()), first, last);
        painter.fillRect(QRect(QPoint(x(start), 0), QPoint(x(end), area.bottom())),
                         PlotColours::selection());
    }

    // When there are more lines than columns, e.g. a span of 100000 gives 100 lines on an 80-pixel
    // row, the whole row takes the grid colour.
    if (area.width() < (last - first) / GridSpacing) {
        painter.fillRect(area, PlotColours::grid());
    } else {
        // Lines start at the first multiple of GridSpacing after first: first 2500 starts at 3000,
        // and first 0 starts at 1000.
        paintGridLines(painter, area, (first / GridSpacing + 1) * GridSpacing, last, x);
    }

    if (m_state.handleSource()) {
        // Handles are asked for afresh on each paint, for this track and the visible range.
        const std::vector<PlotHandle> handles =
            m_state.handleSource()(m_source.trackId, first, last);
        if (!handles.empty()) {
            const std::int64_t range = drawingRange();
            const int height = area.height();
            PointHandles::paint(painter, handles, x, [&](int value) {
                return PlotGeometry::valueY(value, height, range);
            });
        }
    }

    painter.setPen(PlotColours::cursor());
    const int cursorX = x(m_state.cursor());
    painter.drawLine(cursorX, 0, cursorX, area.bottom());
    // The readout is drawn last so it lies over the cursor and handles.
    if (m_hoverX >= 0)
        paintReadout(painter);
}

void TrackPlotWidget::mousePressEvent(QMouseEvent* event)
{
    const int position = positionAt(event->pos().x());
    // pressEvent goes out only over a sample, while emitPointer makes its own check.
    if (position >= 0)
        emit pressEvent(position, event->button(), event->globalPos());
    emitPointer(event);
}

void TrackPlotWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const int position = positionAt(event->pos().x());
    if (position >= 0)
        emit releaseEvent(position, event->button(), event->globalPos());
    emitPointer(event);
}

void TrackPlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Only where the readout was and where it goes: the rest of the row stays as it is.
    m_hoverX = event->pos().x();
    // The update covers both the old area and the new one, so the old box is erased in the same
    // paint.
    const QRect next = readoutArea(m_hoverX);
    update(m_readoutArea.united(next));
    m_readoutArea = next;
    const int position = positionAt(event->pos().x());
    if (position >= 0)
        emit moveEvent(position);
    emitPointer(event);
}

void TrackPlotWidget::leaveEvent(QEvent*)
{
    // Only the last readout's area is repainted to remove it.
    m_hoverX = -1;
    update(m_readoutArea);
    m_readoutArea = QRect();
    emit mouseLeaveEvent();
}

void TrackPlotWidget::wheelEvent(QWheelEvent* event)
{
    const int position = positionAt(static_cast<int>(event->position().x()));
    // Ignored events go on to the parent, so Shift turns and turns off the path reach the scroll
    // area.
    if (position < 0 || (event->modifiers() & Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint delta = event->angleDelta();
    m_wheelEighths += delta.y() != 0 ? delta.y() : -delta.x(); // a sideways turn scrolls too
    // Division truncates toward zero and the remainder keeps its sign: -200 gives -1 notch and
    // leaves -80.
    const int notches = m_wheelEighths / EighthsPerNotch;
    m_wheelEighths -= notches * EighthsPerNotch;
    if (notches != 0)
        emit wheelTurned(position, notches, event->modifiers());
}
