/*
 * Paints the time ruler over one followed plot widget's columns. An event filter keeps it in step
 * with that plot. It maps the plot's edges into its own coordinates and draws small ticks,
 * labelled ticks and the cursor line for the shared state's view first..last. Times are sample
 * indices multiplied by m_intervalMs, and the spacing comes from chooseRulerScale using labels
 * measured in the ruler's font.
 */
#include "time_ruler.h"
#include "plot_colours.h"
#include "plot_geometry.h"
#include "track_plot_widget_state.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int TickHeightPx = 6;
constexpr int MinorTickHeightPx = 3;
constexpr int MinorSpacingPx = 4; // closer small ticks are left out
constexpr qint64 HourMs = 3600000;

} // namespace

TimeRuler::TimeRuler(const TrackPlotWidgetState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("timeRuler"));
}

QSize TimeRuler::sizeHint() const
{
    return QSize(400, fontMetrics().height() + TickHeightPx + 4);
}

// The filter moves from the old plot to the new one, so only one plot is watched; with a null
// plot, paintEvent draws only the background.
void TimeRuler::followPlot(QWidget* plot)
{
    if (m_plot)
        m_plot->removeEventFilter(this);
    m_plot = plot;
    if (m_plot)
        m_plot->installEventFilter(this);
    update();
}

bool TimeRuler::eventFilter(QObject* watched, QEvent* event)
{
    // Moving or resizing the plot changes the columns the ruler maps to, so the ruler repaints;
    // the event still passes on to the base filter.
    if (watched == m_plot && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return QWidget::eventFilter(watched, event);
}

bool TimeRuler::plotColumns(int& left, int& right) const
{
    if (!m_plot || !m_plot->isVisible())
        return false;
    // Mapping through global coordinates gives the plot's left edge in the ruler's own
    // coordinates; right is the plot's last pixel column.
    left = mapFromGlobal(m_plot->mapToGlobal(QPoint(0, 0))).x();
    right = left + m_plot->rect().right();
    return true;
}

bool TimeRuler::withHours() const
{
    // Hours are shown once the whole track lasts at least an hour, so every label on a track takes
    // the same form.
    return static_cast<qint64>(m_state.sampleCount()) * m_intervalMs >= HourMs;
}

RulerScale TimeRuler::scale() const
{
    int left = 0;
    // Without a visible plot, plotColumns leaves these values unchanged, so the scale is measured
    // over the ruler's own width.
    int right = width() - 1;
    plotColumns(left, right);
    const qint64 spanMs = static_cast<qint64>(m_state.last() - m_state.first()) * m_intervalMs;
    const double msPerPixel = static_cast<double>(spanMs) / std::max(right - left, 1);
    const bool hours = withHours();
    const QFontMetrics metrics = fontMetrics();
    // The widest label is measured at 37:59:59.999 with hours, or 59:59.999 without, plus
    // LabelGapPx.
    return chooseRulerScale(msPerPixel, m_intervalMs, [&](TimePrecision precision) {
        // The widest label of that precision: every digit at its widest.
        const QString sample =
            formatTime(hours ? 38 * HourMs - 1 : 60 * 60000 - 1, precision, hours);
        return metrics.horizontalAdvance(sample) + LabelGapPx;
    });
}

void TimeRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 24));
    int left = 0;
    int right = 0;
    const int first = m_state.first();
    const int last = m_state.last();
    // Nothing beyond the background is drawn without samples, with an empty view, or without a
    // visible plot.
    if (m_state.sampleCount() < 1 || last <= first || !plotColumns(left, right))
        return;
    const int plotRight = right - left;
    // Milliseconds map to fractional sample indices in double, so ticks that fall between samples
    // land between their columns.
    const auto x = [&](qint64 ms) {
        const double index = static_cast<double>(ms) / static_cast<double>(m_intervalMs);
        return left + static_cast<int>(static_cast<double>(plotRight) * (index - first) /
                                       static_cast<double>(last - first));
    };
    const RulerScale spacing = scale();
    const qint64 fromMs = static_cast<qint64>(first) * m_intervalMs;
    const qint64 toMs = static_cast<qint64>(last) * m_intervalMs;
    const int bottom = height() - 1;
    const bool hours = withHours();
    const QFontMetrics metrics = fontMetrics();

    painter.setPen(PlotColours::grid().lighter(250));
    const double msPerPixel = static_cast<double>(toMs - fromMs) / std::max(plotRight, 1);
    // Small ticks are drawn only when they are finer than the labelled ticks and at least
    // MinorSpacingPx pixels apart.
    if (spacing.minorMs < spacing.stepMs &&
        static_cast<double>(spacing.minorMs) / msPerPixel >= MinorSpacingPx) {
        // The first tick is fromMs rounded up to a multiple of the spacing. For example, 1,234 ms
        // with 200 ms spacing starts at 1,400.
        for (qint64 ms = (fromMs + spacing.minorMs - 1) / spacing.minorMs * spacing.minorMs;
             ms <= toMs; ms += spacing.minorMs)
            painter.drawLine(x(ms), bottom - MinorTickHeightPx, x(ms), bottom);
    }
    painter.setPen(QColor(Qt::lightGray));
    const int baseline = metrics.ascent() + 1;
    for (qint64 ms = (fromMs + spacing.stepMs - 1) / spacing.stepMs * spacing.stepMs; ms <= toMs;
         ms += spacing.stepMs) {
        const int tickX = x(ms);
        painter.drawLine(tickX, bottom - TickHeightPx, tickX, bottom);
        const QString label = formatTime(ms, spacing.precision, hours);
        // A label that would run past the ruler's right edge is left out, though its tick is still
        // drawn.
        if (tickX + 3 + metrics.horizontalAdvance(label) <= width())
            painter.drawText(tickX + 3, baseline, label);
    }

    // The cursor line uses PlotGeometry::sampleX, the integer mapping for samples in a row, and
    // spans the ruler's full height.
    const int cursor = m_state.cursor();
    if (cursor >= first && cursor <= last) {
        const int cursorX = left + PlotGeometry::sampleX(plotRight, cursor, first, last);
        painter.setPen(PlotColours::cursor());
        painter.drawLine(cursorX, 0, cursorX, bottom);
    }
}
