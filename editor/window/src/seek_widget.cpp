/*
 * Implements the seek bar. SeekSlider turns a release, or a move with the left button held, into a
 * position in its range and emits it. It swallows press, double click and wheel. SeekWidget
 * forwards each request as clicked. It is the only thing that moves the handle, through
 * setPosition calls from the player, after setLength has set the range.
 */
#include "seek_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

QString formatPlaybackTime(qint64 ms)
{
    // Negative times print as zero, and milliseconds are dropped rather than rounded: 59999 ms
    // gives 59 s, shown as "00:59".
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    // Sets a minimum width of two digits, not a maximum, so hours from 100 on print with three.
    const auto two = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(two(seconds / 3600), two(seconds / 60 % 60), two(seconds % 60));
    return QStringLiteral("%1:%2").arg(two(seconds / 60), two(seconds % 60));
}

SeekSlider::SeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

int SeekSlider::positionAt(int x) const
{
    // A zero or negative width returns 0 instead of dividing by it.
    if (width() <= 0)
        return 0;
    return static_cast<int>(static_cast<float>(maximum()) / static_cast<float>(width()) *
                            static_cast<float>(x));
}

void SeekSlider::request(int x)
{
    // A release or drag outside the slider's width asks for nothing, so dragging past either end
    // emits no further position.
    if (x >= 0 && x < width())
        emit positionRequested(positionAt(x));
}

void SeekSlider::mousePressEvent(QMouseEvent* event)
{
    // Accepted without passing the event to QSlider, so a press neither moves the handle nor
    // pages; only the release asks for a position.
    event->accept();
}

void SeekSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* event)
{
    request(event->pos().x());
    event->accept();
}

void SeekSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        request(event->pos().x());
    event->accept();
}

void SeekSlider::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

SeekWidget::SeekWidget(QWidget* parent)
    : IMediaPlayerSeekWidget(parent), m_elapsed(new QLabel(QStringLiteral("--:--"), this)),
      m_slider(new SeekSlider(this)), m_length(new QLabel(QStringLiteral("--:--"), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_elapsed);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_length);
    // Until setLength runs, the range is 0 to 0, so every request is position 0.
    m_slider->setRange(0, 0);
    connect(m_slider, &SeekSlider::positionRequested, this, &SeekWidget::clicked);
}

void SeekWidget::setLength(qint64 ms)
{
    // QSlider holds an int, so lengths beyond INT_MAX are cut to INT_MAX, while the label still
    // prints the full time.
    m_slider->setRange(0, static_cast<int>(qBound<qint64>(0, ms, INT_MAX)));
    m_length->setText(formatPlaybackTime(ms));
    m_elapsed->setText(formatPlaybackTime(0));
}

void SeekWidget::setPosition(qint64 ms)
{
    // The player reports its time every 10 ms: the bar is redrawn only when the handle would
    // move by a pixel, the label only when the second changes.
    const int value = static_cast<int>(qBound<qint64>(0, ms, INT_MAX));
    const qint64 width = qMax(1, m_slider->width());
    const qint64 maximum = qMax(1, m_slider->maximum());
    // Example: a slider 600 px wide over 600000 ms moves one pixel per 1000 ms. Going from 5000 to
    // 5500 stays in column 5 and is skipped, while a step back to 4900 is set at once, so a
    // backwards seek always shows.
    if (value * width / maximum != qint64(m_slider->value()) * width / maximum ||
        value < m_slider->value())
        m_slider->setValue(value);
    m_elapsed->setText(formatPlaybackTime(ms)); // unchanged text is not redrawn
}
