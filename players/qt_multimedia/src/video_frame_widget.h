#pragma once
// The widget the player draws into: Qt Multimedia hands each decoded frame to its video surface
// as an RGB image, and the widget paints the latest one in its display shape (pixel aspect ratio
// and rotation applied), as large as it fits, centred on black. Drawing
// the frames ourselves keeps the picture the same on every X server (no native overlay whose
// scaling and aspect handling differ by video sink) and tells the player the decoded size.
#include <QAbstractVideoSurface>
#include <QImage>
#include <QWidget>

#include <functional>

class FrameSurface : public QAbstractVideoSurface
{
public:
    // The frame and the shape of its pixels (width : height).
    using FrameHandler = std::function<void(const QImage&, const QSize& pixelAspect)>;
    explicit FrameSurface(FrameHandler onFrame, QObject* parent = nullptr);

    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const override;
    bool present(const QVideoFrame& frame) override;

private:
    FrameHandler m_onFrame;
};

class VideoFrameWidget : public QWidget
{
public:
    explicit VideoFrameWidget(QWidget* parent = nullptr);

    QAbstractVideoSurface* surface() { return m_surface; }
    // The size of the frames as decoded; empty before the first frame.
    QSize frameSize() const { return m_frame.size(); }
    void clear();
    // The clockwise turn (0, 90, 180, 270 degrees) the movie's rotation tag asks for.
    void setClockwiseDegrees(int degrees);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFrame(const QImage& frame, const QSize& pixelAspect);

    FrameSurface* m_surface;
    QImage m_frame;
    QSize m_pixelAspect{1, 1};
    int m_clockwiseDegrees = 0;
};
