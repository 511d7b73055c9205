/*
 * Each decoded frame the back-end presents is copied into an owned QImage and passed, with the
 * surface format's pixel aspect ratio, to a callback. The widget's callback keeps only the latest
 * frame and schedules a repaint. paintEvent fills black, then draws that frame fitted, centred and
 * turned.
 */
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
    // The frame is unmapped before refusing, so a rejected buffer is never left mapped.
    if (format == QImage::Format_Invalid || mapped.width() <= 0 || mapped.height() <= 0) {
        mapped.unmap();
        return false;
    }
    // A deep copy: the frame's memory goes back to the decoder once unmapped.
    const QImage image =
        QImage(mapped.bits(), mapped.width(), mapped.height(), mapped.bytesPerLine(), format)
            .copy();
    mapped.unmap();
    m_onFrame(image, surfaceFormat().pixelAspectRatio());
    return true;
}

VideoFrameWidget::VideoFrameWidget(QWidget* parent)
    : QWidget(parent),
      m_surface(new FrameSurface(
          [this](const QImage& frame, const QSize& pixelAspect) { showFrame(frame, pixelAspect); },
          this))
{
    // Safe to claim because paintEvent fills the whole rect black before drawing, so Qt need not
    // erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

void VideoFrameWidget::showFrame(const QImage& frame, const QSize& pixelAspect)
{
    m_frame = frame;
    // An invalid or empty aspect falls back to square pixels, so paintEvent never divides by a
    // zero height.
    m_pixelAspect = pixelAspect.isValid() && !pixelAspect.isEmpty() ? pixelAspect : QSize(1, 1);
    update();
}

void VideoFrameWidget::setClockwiseDegrees(int degrees)
{
    // Truncates to a multiple of 90 and wraps negatives: -90 gives 3, so 270; 450 gives 1, so 90;
    // 45 gives 0.
    m_clockwiseDegrees = ((degrees / 90) % 4 + 4) % 4 * 90;
    update();
}

void VideoFrameWidget::clear()
{
    m_frame = QImage();
    m_pixelAspect = QSize(1, 1);
    m_clockwiseDegrees = 0;
    update();
}

void VideoFrameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // The picture as it is meant to be seen, before turning, then fitted into the widget.
    const QSizeF shown(m_frame.width() * qreal(m_pixelAspect.width()) / m_pixelAspect.height(),
                       m_frame.height());
    const bool sideways = m_clockwiseDegrees == 90 || m_clockwiseDegrees == 270;
    const QSizeF turned = sideways ? shown.transposed() : shown;
    // A 640x360 picture turned sideways is fitted as 360x640; in an 800x600 widget it becomes
    // 337.5x600, drawn as 600x337.5 before the rotation.
    const QSizeF fitted = turned.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QSizeF drawn = sideways ? fitted.transposed() : fitted;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre before rotating turns the picture about its own middle.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_clockwiseDegrees);
    painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), m_frame);
}
