#pragma once
// The player's video widget: an OpenGL widget that draws whatever render mode the player gives
// it, repainted about every 5 ms by its repaint thread.
#include "frame_rate_meter.h"
#include "render_view.h"

#include <QGLWidget>

#include <atomic>
#include <thread>

class GLWidget : public QGLWidget, public AbstractInputHandler, public IRenderView
{
public:
    GLWidget();
    ~GLWidget() override;

    void setMode(GL::IRenderable* mode) override;
    void run(const std::function<void()>& action) override;
    bool isInitialized() override { return m_initialized; }

    std::int64_t renderRate() const { return m_meter.framesPerSecond(); }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    GL::IRenderable* m_mode = nullptr;
    int m_lastX = 0;
    int m_lastY = 0;
    FrameRateMeter m_meter{"GLWidget"};
    std::atomic<bool> m_quit{false};
    std::thread m_repaintThread;
    bool m_initialized = false;
};
