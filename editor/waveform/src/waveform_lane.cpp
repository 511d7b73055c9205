/*
 * Paints the sound lane below the video. On each paint it maps the time ruler's plot columns into
 * its own coordinates and draws the builder's envelope one pixel column at a time, over the same
 * sample span the plot rows use, followed by the cursor line. It repaints whenever the builder
 * emits changed and, through an event filter on the ruler, whenever the ruler paints or resizes.
 * Notes and a progress bar are shown while no envelope is available.
 */
#include "waveform_lane.h"
#include "waveform_builder.h"

#include "plot_colours.h"
#include "plot_geometry.h"
#include "time_ruler.h"
#include "track_plot_widget_state.h"

#include <QEvent>
#include <QPainter>
#include <QVector>

namespace {

QColor waveColour()
{
    return QColor(90, 170, 230);
}

} // namespace

WaveformLane::WaveformLane(const TrackPlotWidgetState& state, TimeRuler& ruler,
                           const QString& cacheFolder, QWidget* parent)
    : QWidget(parent), m_state(state), m_ruler(ruler),
      m_builder(new WaveformBuilder(cacheFolder, this))
{
    setObjectName(QStringLiteral("waveformLane"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(HeightPx);
    m_ruler.installEventFilter(this);
    // changed covers both state changes and progress percentages, and each one leads to a repaint.
    connect(m_builder, &WaveformBuilder::changed, this, qOverload<>(&QWidget::update));
}

void WaveformLane::setMovie(const QString& moviePath)
{
    m_builder->open(moviePath);
}

bool WaveformLane::eventFilter(QObject* watched, QEvent* event)
{
    // The ruler repaints on every change of view and play position; so does the lane.
    if (watched == &m_ruler && (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        update();
    // The event is passed on, never consumed, so the ruler still paints and resizes as usual.
    return QWidget::eventFilter(watched, event);
}

QString WaveformLane::note() const
{
    switch (m_builder->state()) {
    case WaveformBuilder::State::Building:
        return tr("Reading the sound... %1 %").arg(m_builder->percent());
    case WaveformBuilder::State::NoSound:
        return tr("No sound");
    case WaveformBuilder::State::Error:
        return tr("Sound not readable: %1").arg(m_builder->error());
    // None and Sound need no note.
    default:
        return QString();
    }
}

void WaveformLane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    int rulerLeft = 0;
    int rulerRight = 0;
    const int first = m_state.first();
    const int last = m_state.last();
    // The envelope and cursor need a non-empty sample range and ruler plot columns of positive
    // width. Without them only notes are drawn, across the whole width.
    const bool haveView = m_state.sampleCount() > 0 && last > first &&
                          m_ruler.plotColumns(rulerLeft, rulerRight) && rulerRight > rulerLeft;
    // The ruler's plot columns in the lane's coordinates (the whole lane without rows).
    const int left = haveView ? mapFromGlobal(m_ruler.mapToGlobal(QPoint(rulerLeft, 0))).x() : 0;
    // Columns run from left to left + right, which is right + 1 pixel columns in all.
    const int right = haveView ? rulerRight - rulerLeft : width() - 1;
    // Leaves a 6 px margin on each side and elides text that does not fit.
    const auto drawText = [&](int from, int to, const QString& text) {
        painter.setPen(QColor(Qt::lightGray));
        painter.drawText(QRect(from + 6, 0, to - from - 12, height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, to - from - 12));
    };
    // The label is drawn only when more than 24 px lie to the left of the plot columns.
    if (left > 24)
        drawText(0, left, tr("Sound")); // beside the rows' legends
    const QString text = note();
    if (!text.isEmpty())
        drawText(left, left + right, text);
    if (m_builder->state() == WaveformBuilder::State::Building) // a bar along the bottom
        painter.fillRect(left, height() - 3, right * m_builder->percent() / 100, 3, waveColour());
    if (!haveView)
        return;
    const qint64 intervalMs = m_ruler.intervalMs();
    const int middle = height() / 2;
    // Keeps 2 px clear at the top and bottom; a height of 56 gives a middle of 28 and a halfHeight
    // of 26.
    const double halfHeight = (height() - 4) / 2.0;

    if (m_builder->state() == WaveformBuilder::State::Sound) {
        painter.setPen(PlotColours::grid());
        painter.drawLine(left, middle, left + right, middle);
        const Waveform::Envelope& envelope = m_builder->envelope();
        // Column c stands for the samples from first + (last - first) * c / right on, as the
        // rows' columns do, so the lane's columns are the rows' columns.
        const auto bucketAt = [&](int column) {
            // Multiplies everything out and divides once, so rounding happens a single time. For
            // example, with first 0, last 1000, right 500, intervalMs 20 and column 250: index =
            // 250000, times 20 gives 5,000,000, divided by 500 * BucketMs, which is 10000 ms /
            // BucketMs.
            const qint64 index = qint64(first) * right + qint64(last - first) * column;
            return index * intervalMs / (qint64(right) * Waveform::BucketMs);
        };
        QVector<QRect> columns;
        columns.reserve(right + 1);
        for (int column = 0; column <= right; ++column) {
            const qint64 from = bucketAt(column);
            // Each column covers at least one bucket, so when zoomed in past bucket resolution a
            // column still shows the bucket it falls in.
            const qint64 end = std::max(bucketAt(column + 1), from + 1);
            Waveform::Peak peak;
            // Columns outside the envelope, for example beyond the end of a sound shorter than the
            // view, stay blank.
            if (!envelope.peak(from, end, peak))
                continue;
            // Full scale 32767 reaches middle - halfHeight. For example, a high of 16384 with
            // middle 28 and halfHeight 26 gives 28 - 13 = 15.
            const int top = middle - static_cast<int>(peak.high * halfHeight / 32767.0);
            const int bottom = middle - static_cast<int>(peak.low * halfHeight / 32767.0);
            // The +1 makes a silent column, where low and high are both 0, still draw a one-pixel
            // line.
            columns.push_back(QRect(left + column, top, 1, bottom - top + 1));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(waveColour());
        // All columns are collected first and filled in a single call.
        painter.drawRects(columns);
    }
    const int cursor = m_state.cursor();
    if (cursor >= first && cursor <= last) {
        // Uses the same sample-to-x mapping as the rows, so the line sits over their cursor.
        const int x = left + PlotGeometry::sampleX(right, cursor, first, last);
        painter.setPen(PlotColours::cursor());
        painter.drawLine(x, 0, x, height() - 1);
    }
}
