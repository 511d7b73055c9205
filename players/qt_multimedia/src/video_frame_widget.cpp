#include "video_frame_widget.h"

#include <QPainter>
#include <QVideoSurfaceFormat>

FrameSurface::FrameSurface(FrameHandler onFrame, QObject* parent)
    : QAbstractVideoSurface(parent), m_onFrame(std::move(onFrame))
{
}

QList<QVideoFrame::PixelFormat>
FrameSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const
{
    // Plain memory in a format QImage takes as it is; the back-end converts anything else.
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32};
}

bool FrameSurface::present(const QVideoFrame& frame)
{
    QVideoFrame mapped(frame);
    if (!mapped.map(QAbstractVideoBuffer::ReadOnly))
        return false;
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(mapped.pixelFormat());
    if (format == QImage::Format_Invalid || mapped.width() <= 0 || mapped.height() <= 0) {
        mapped.unmap();
        return false;
    }
    // A deep copy: the frame's memory goes back to the decoder once unmapped.
    const QImage image =
        QImage(mapped.bits(), mapped.width(), mapped.height(), mapped.bytesPerLine(), format)
            .copy();
    mapped.unmap();
    m_onFrame(image);
    return true;
}

VideoFrameWidget::VideoFrameWidget(QWidget* parent)
    : QWidget(parent),
      m_surface(new FrameSurface([this](const QImage& frame) { showFrame(frame); }, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

void VideoFrameWidget::showFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void VideoFrameWidget::clear()
{
    m_frame = QImage();
    update();
}

void VideoFrameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_frame);
}
