#pragma once
// libvlc renders each frame into an OpenGL framebuffer of this widget on its own thread; the
// widget shows the last finished one. libvlc is told the widget's size (in device pixels) and
// renders at that size, the picture in its display shape between black bars: the framebuffer is
// drawn one to one, never stretched to the widget's shape. Three framebuffers turn round: the one
// libvlc renders into, the one it last finished (swapped) and the one on display.
//
// libvlc's thread draws with a context of its own that shares textures with the widget's
// context, so the two threads never make one context current at the same time. The framebuffers
// belong to that render context: they are made and deleted only while it is current.
#include "vlc_session.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>

#include <memory>
#include <mutex>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

class VlcWidgetGL : public QOpenGLWidget, protected QOpenGLFunctions, public VlcSessionWidget
{
    Q_OBJECT
public:
    explicit VlcWidgetGL(const Vlc4Api& api);
    ~VlcWidgetGL() override;

    QWidget* widget() override { return this; }
    bool open(const QString& path) override;

public slots:
    // The widget's context is going: its program and buffers go with it, and so does the render
    // context that shares with it (made again by the next initializeGL).
    void cleanup();

protected:
    void attachOutput(libvlc_media_player_t* player) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // libvlc's output callbacks (its rendering thread).
    static bool onSetup(void** opaque, const libvlc_video_setup_device_cfg_t*,
                        libvlc_video_setup_device_info_t*);
    static void onCleanup(void* opaque);
    static void onSetWindow(void* opaque, libvlc_video_output_resize_cb reportSizeChange, void*,
                            void*, void*, void* reportOpaque);
    static bool onUpdateOutput(void* opaque, const libvlc_video_render_cfg_t* cfg,
                               libvlc_video_output_cfg_t* output);
    static void onSwap(void* opaque);
    static bool onMakeCurrent(void* opaque, bool enter);
    static void* onGetProcAddress(void* opaque, const char* name);

    // With the render context current and m_renderMutex held: frame buffers of the wanted size.
    void ensureFramebuffers();
    void deleteFramebuffers();
    // Deletes the framebuffers and the render context from the GUI thread.
    void releaseRenderContext();
    // With m_windowMutex held: tells libvlc the output size, if it listens and a size is known.
    void reportWindowSize();

    QOpenGLVertexArrayObject m_vertexArray;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLBuffer m_vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_indexBuffer{QOpenGLBuffer::IndexBuffer};

    // Held by libvlc's thread from "make current" to "done current", and by the GUI thread while
    // it makes or drops the render context.
    std::mutex m_renderMutex;
    std::unique_ptr<QOpenGLContext> m_renderContext;
    std::unique_ptr<QOffscreenSurface> m_renderSurface;
    bool m_entered = false; // libvlc's thread only: it holds m_renderMutex

    // libvlc's way to learn the widget's size (set and cleared on its thread) and the size to
    // report (set on the GUI thread).
    std::mutex m_windowMutex;
    libvlc_video_output_resize_cb m_reportSizeChange = nullptr;
    void* m_reportOpaque = nullptr;
    QSize m_windowSize;

    // Shared with painting.
    std::mutex m_lock;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffers[3];
    int m_renderIndex = 0;
    int m_swappedIndex = 1;
    int m_displayedIndex = 2;
    QSize m_frameSize;
    bool m_updated = false;  // a finished frame waits in the swapped framebuffer
    bool m_hasFrame = false; // the displayed framebuffer holds a frame of the current size
};
