/*
 * Shows three white-on-black labels, one per player stage, over the video widget's top-left
 * corner. setStatistics rewrites all three labels and resizes the widget to fit, and show and hide
 * events are reported through visibilityChanged.
 */
#include "fps_display_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const char* const StageNames[3] = {"AD", "VD", "GL"};

} // namespace

FPSDisplayWidget::FPSDisplayWidget(QWidget* video) : QWidget(video)
{
    setStyleSheet(QStringLiteral("background-color:black;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setStyleSheet(QStringLiteral("color: white;"));
        layout->addWidget(m_labels[i]);
    }
    // A default-constructed FrameStatistics gives the labels their first text and, through
    // adjustSize, the widget its first size, before any real numbers arrive.
    setStatistics(FrameStatistics());
    move(4, 4);
}

void FPSDisplayWidget::setStatistics(const FrameStatistics& statistics)
{
    // Same order as StageNames: audio decoder, video decoder, render.
    const qint64 values[3] = {statistics.audioDecoderRate, statistics.videoDecoderRate,
                              statistics.renderRate};
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(tr("%1 fps: %2").arg(QLatin1String(StageNames[i])).arg(values[i]));
    adjustSize();
}

void FPSDisplayWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit visibilityChanged(true);
}

void FPSDisplayWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit visibilityChanged(false);
}
