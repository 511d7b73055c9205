#pragma once
// The widget the player draws into: Qt Multimedia hands each decoded frame to its video surface
// as an RGB image, and the widget paints the latest one stretched over its whole area. Drawing
// the frames ourselves keeps the picture the same on every X server (no native overlay whose
// scaling and aspect handling differ by video sink) and tells the player the decoded size.
#include <QAbstractVideoSurface>
#include <QImage>
#include <QWidget>

#include <functional>

class FrameSurface : public QAbstractVideoSurface
{
public:
    using FrameHandler = std::function<void(const QImage&)>;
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFrame(const QImage& frame);

    FrameSurface* m_surface;
    QImage m_frame;
};
