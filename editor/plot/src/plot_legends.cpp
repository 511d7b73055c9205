/*
 * Paints the small widgets beside the track rows: an axis name over a bar filled in proportion to
 * its value, a coloured trigger mark with its channel number, a column holding one such mark per
 * channel of TriggerTrackPainter::ChannelCount, and a label drawn rotated. Each widget keeps only
 * what it paints and asks for a repaint through update() when that changes.
 */
#include "plot_legends.h"
#include "plot_colours.h"
#include "trigger_track_painter.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

AxisPlotWidget::AxisPlotWidget(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
{
}

void AxisPlotWidget::setName(const QString& name)
{
    m_name = name;
    update();
}

void AxisPlotWidget::setValue(int value)
{
    // Clamping happens before the comparison, so an out-of-range value that clamps to the current
    // one causes no repaint.
    value = std::clamp(value, 0, FullScale);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void AxisPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(palette().color(QPalette::WindowText));
    // The name takes up to three lines and the live input bar sits under it; without a name the
    // bar is centred.
    int barTop = (height() - 8) / 2;
    if (!m_name.isEmpty()) {
        const QRect nameArea(0, 0, width(), metrics.height() * 3);
        painter.drawText(nameArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_name);
        // The bar starts 4 pixels below the three-line name area, even when the name needs fewer
        // lines.
        barTop = nameArea.bottom() + 4;
    }
    const QRect bar(0, barTop, width() - 1, 8);
    painter.fillRect(bar, QColor(30, 30, 30));
    // The product is taken in 64 bits so it cannot overflow int. For example, a bar 89 wide at
    // value 16384 fills 89*16384/32767 = 44 pixels.
    const int filled = static_cast<int>(static_cast<qint64>(bar.width()) * m_value / FullScale);
    painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), PlotColours::movement());
}

TriggerPlotLegendSign::TriggerPlotLegendSign(int channel, QWidget* parent)
    : QWidget(parent), m_channel(channel)
{
    setToolTip(tr("Trigger %1").arg(channel + 1));
}

void TriggerPlotLegendSign::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The mark is 8 pixels wide and 3 high, centred vertically; the number is drawn to its right,
    // starting at x=10.
    painter.fillRect(QRect(0, height() / 2 - 1, 8, 3), PlotColours::triggerChannel(m_channel));
    QFont small = font();
    // The number uses 80% of the widget's font size, but never less than 6 points.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(10, 0, width() - 10, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(m_channel + 1));
}

TriggersPlotLegendWidget::TriggersPlotLegendWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int channel = 0; channel < TriggerTrackPainter::ChannelCount; ++channel)
        layout->addWidget(new TriggerPlotLegendSign(channel, this));
}

VerticalLabel::VerticalLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize VerticalLabel::sizeHint() const
{
    // One text line plus 2 pixels wide, because the text runs vertically.
    return QSize(fontMetrics().height() + 2, 40);
}

void VerticalLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Moving the origin to the bottom-left corner and turning by -90 degrees makes x run up the
    // widget. The text rectangle is therefore height() wide and width() tall, and the text is
    // elided to the height.
    painter.translate(0, height());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, height()));
}
