/*
 * Hosts the player's render mode in a Qt OpenGL widget. A background thread posts update requests
 * every 5 ms, and Qt then calls paintGL on the widget's thread, which clears the screen and
 * renders the mode. GLEW is set up in initializeGL; after that, setMode and run make the context
 * current before touching GL. Mouse and wheel events are forwarded to the input handler's offers,
 * with each move's distance from the last position.
 */
#include "gl_widget.h"

#include <ostra/log.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <chrono>

GLWidget::GLWidget() : QGLWidget(static_cast<QWidget*>(nullptr))
{
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    m_repaintThread = std::thread([this] {
        while (!m_quit) {
            // Posted, not called: a widget is only ever touched on its own thread.
            QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

GLWidget::~GLWidget()
{
    // The thread posts calls to this widget, so it is stopped and joined before the widget goes
    // away.
    m_quit = true;
    m_repaintThread.join();
}

void GLWidget::setMode(GL::IRenderable* mode)
{
    m_mode = mode;
    // A mode set before initialization is sized in initializeGL instead.
    if (m_mode && m_initialized) {
        makeCurrent();
        m_mode->resize(width(), height());
    }
}

void GLWidget::run(const std::function<void()>& action)
{
    // Before initialization, the action runs without making the context current.
    if (m_initialized)
        makeCurrent();
    action();
}

void GLWidget::initializeGL()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW may flag a harmless error while probing; the entry points are loaded all the same.
    glGetError();
    if (result != GLEW_OK)
        Ostra::logError("GLWidget: glewInit failed: %s",
                        reinterpret_cast<const char*>(glewGetErrorString(result)));
    m_initialized = true;
    if (m_mode)
        m_mode->resize(width(), height());
}

void GLWidget::resizeGL(int width, int height)
{
    glViewport(0, 0, width, height);
    if (m_mode)
        m_mode->resize(width, height);
}

void GLWidget::paintGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_mode)
        return;
    // Counts only the paints that render a mode.
    m_meter.tick();
    m_mode->render();
}

void GLWidget::mousePressEvent(QMouseEvent* event)
{
    offerPress(event->x(), event->y());
    // Recording the press position makes the first move's delta start from the press.
    m_lastX = event->x();
    m_lastY = event->y();
}

void GLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    offerRelease(event->x(), event->y());
}

void GLWidget::mouseMoveEvent(QMouseEvent* event)
{
    offerMove(event->x(), event->y(), event->x() - m_lastX, event->y() - m_lastY);
    m_lastX = event->x();
    m_lastY = event->y();
}

void GLWidget::wheelEvent(QWheelEvent* event)
{
    // Only the vertical wheel delta is passed on, in Qt's eighths of a degree.
    offerWheel(0.0f, static_cast<float>(event->angleDelta().y()));
}
