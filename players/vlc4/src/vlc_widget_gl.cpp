/*
 * Joins the GUI thread and libvlc's rendering thread. On the GUI side, initializeGL builds a quad
 * program and a render context sharing with the widget's, resizeGL reports the device-pixel size,
 * and paintGL draws the displayed framebuffer. On libvlc's side, the static callbacks recover the
 * widget from the opaque pointer, make the render context current, size and bind the render
 * framebuffer, then rotate indices and queue a repaint on swap. m_renderMutex guards the render
 * context, m_windowMutex the size report, and m_lock the framebuffers, indices and frame flags.
 */
#include "vlc_widget_gl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <utility>

namespace {

// Maps clip-space position to texture coordinates: (-1,-1) gives (0,0), (1,1) gives (1,1), so the
// texture covers the viewport exactly once.
const char* const VertexShader = "attribute vec2 position;\n"
                                 "varying vec2 texcoord;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_Position = vec4(position, 0.0, 1.0);\n"
                                 "    texcoord = position * vec2(0.5) + vec2(0.5);\n"
                                 "}\n";

// Samples texture unit 0, which initializeGL sets as the sampler's value.
const char* const FragmentShader = "uniform sampler2D texture;\n"
                                   "\n"
                                   "varying vec2 texcoord;\n"
                                   "\n"
                                   "void main()\n"
                                   "{\n"
                                   "    gl_FragColor = texture2D(texture, texcoord);\n"
                                   "};\n";

// A quad over the whole viewport, drawn as a triangle strip.
const GLfloat QuadVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
// The strip draws triangles (0,1,2) and (1,2,3), the two halves of the quad.
const GLushort QuadIndices[] = {0, 1, 2, 3};

} // namespace

VlcWidgetGL::VlcWidgetGL(const Vlc4Api& api) : VlcSessionWidget(api, "--verbose=0") {}

VlcWidgetGL::~VlcWidgetGL()
{
    // libvlc's thread calls back into this object until its player is released.
    m_session.close();
    // libvlc's threads have ended by now, so releasing the render context cannot race a callback.
    cleanup();
    // QOpenGLWidget destroys its context after this part of the object is gone: the signal must
    // not reach cleanup() then.
    if (QOpenGLContext* widgetContext = context())
        disconnect(widgetContext, nullptr, this, nullptr);
}

bool VlcWidgetGL::open(const QString& path)
{
    // The previous player's threads end here; a size report it left set would reach a released
    // player.
    m_session.close();
    {
        // Cleared under m_windowMutex, so a resizeGL running at the same moment cannot call the
        // old report.
        std::lock_guard<std::mutex> lock(m_windowMutex);
        m_reportSizeChange = nullptr;
        m_reportOpaque = nullptr;
    }
    return VlcSessionWidget::open(path);
}

// Clears the previous media's frame state, then installs the callbacks with this widget as the
// opaque pointer.
void VlcWidgetGL::attachOutput(libvlc_media_player_t* player)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frameSize = QSize();
        m_updated = false;
        m_hasFrame = false;
    }
    m_session.api().video_set_output_callbacks(
        player, libvlc_video_engine_opengl, onSetup, onCleanup, onSetWindow, onUpdateOutput, onSwap,
        onMakeCurrent, onGetProcAddress, nullptr, nullptr, this);
}

void VlcWidgetGL::initializeGL()
{
    initializeOpenGLFunctions();
    // initializeGL runs again after a context is recreated; UniqueConnection keeps cleanup from
    // being connected twice.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &VlcWidgetGL::cleanup,
            Qt::UniqueConnection);

    m_program = std::make_unique<QOpenGLShaderProgram>();
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader);
    // Must precede link(), which is when the binding takes effect.
    m_program->bindAttributeLocation("position", 0);
    if (!m_program->link())
        qCritical("VlcWidgetGL: %s", qUtf8Printable(m_program->log()));
    m_program->bind();
    m_program->setUniformValue("texture", 0);

    m_vertexArray.create();
    // The vertex array records the buffer bindings and attribute setup made below, including the
    // index buffer that paintGL's glDrawElements reads at offset 0.
    QOpenGLVertexArrayObject::Binder binder(&m_vertexArray);
    m_vertexBuffer.create();
    m_vertexBuffer.bind();
    m_vertexBuffer.allocate(QuadVertices, sizeof(QuadVertices));
    m_indexBuffer.create();
    m_indexBuffer.bind();
    m_indexBuffer.allocate(QuadIndices, sizeof(QuadIndices));
    m_program->enableAttributeArray(0);
    // Two floats per vertex, tightly packed from offset 0.
    m_program->setAttributeBuffer(0, GL_FLOAT, 0, 2);
    m_program->release();

    auto renderContext = std::make_unique<QOpenGLContext>();
    renderContext->setFormat(context()->format());
    // Sharing makes textures of framebuffers created in the render context readable from the
    // widget's context.
    renderContext->setShareContext(context());
    auto renderSurface = std::make_unique<QOffscreenSurface>();
    if (!renderContext->create()) {
        qCritical("VlcWidgetGL: cannot create the render context");
        // Without a render context, onMakeCurrent returns false and no frames are rendered.
        return;
    }
    renderSurface->setFormat(renderContext->format());
    renderSurface->create();
    // Published under m_renderMutex because onMakeCurrent reads these on libvlc's thread.
    std::lock_guard<std::mutex> lock(m_renderMutex);
    m_renderContext = std::move(renderContext);
    m_renderSurface = std::move(renderSurface);
}

void VlcWidgetGL::resizeGL(int width, int height)
{
    const qreal ratio = devicePixelRatioF();
    std::lock_guard<std::mutex> lock(m_windowMutex);
    // Device pixels: an 800x450 widget at ratio 1.5 reports 1200x675.
    m_windowSize = QSize(qRound(width * ratio), qRound(height * ratio));
    reportWindowSize();
}

void VlcWidgetGL::reportWindowSize()
{
    // Nothing is reported before libvlc supplies its callback, or while the size is empty.
    if (m_reportSizeChange && !m_windowSize.isEmpty())
        m_reportSizeChange(m_reportOpaque, static_cast<unsigned>(m_windowSize.width()),
                           static_cast<unsigned>(m_windowSize.height()));
}

void VlcWidgetGL::cleanup()
{
    // Runs first and regardless: the render context shares with the widget's context and goes with
    // it.
    releaseRenderContext();
    // No program means the GL objects were never built or are already gone, as on the destructor's
    // call after aboutToBeDestroyed.
    if (!m_program)
        return;
    // The vertex array, buffers and program belong to the widget's context, so it must be current
    // while they are destroyed.
    makeCurrent();
    m_vertexArray.destroy();
    m_vertexBuffer.destroy();
    m_indexBuffer.destroy();
    m_program.reset();
    doneCurrent();
}

void VlcWidgetGL::paintGL()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_updated) {
        // The finished frame becomes the displayed one. From render 1, swapped 0, displayed 2
        // after an onSwap, this gives swapped 2 and displayed 0. The three indices stay a
        // permutation of 0 to 2, so the displayed buffer is never the render target.
        std::swap(m_swappedIndex, m_displayedIndex);
        m_updated = false;
        m_hasFrame = true;
    }
    QOpenGLFramebufferObject* displayed = m_framebuffers[m_displayedIndex].get();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear alone shows black until a frame of the current size exists.
    if (!m_hasFrame || !displayed || !m_program)
        return;
    m_program->bind();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, displayed->texture());
    QOpenGLVertexArrayObject::Binder binder(&m_vertexArray);
    // Four indices from the vertex array's bound index buffer.
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_program->release();
}

void VlcWidgetGL::ensureFramebuffers()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // No size is known until onUpdateOutput supplies one.
    if (!m_frameSize.isValid() || m_frameSize.isEmpty())
        return;
    // All three buffers are always made together, so checking the first is enough.
    if (m_framebuffers[0] && m_framebuffers[0]->size() == m_frameSize)
        return;
    for (auto& framebuffer : m_framebuffers)
        framebuffer = std::make_unique<QOpenGLFramebufferObject>(
            m_frameSize, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
    // The new buffers hold nothing yet, so any earlier frame is dropped.
    m_hasFrame = false;
    m_updated = false;
}

void VlcWidgetGL::deleteFramebuffers()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& framebuffer : m_framebuffers)
        framebuffer.reset();
    m_hasFrame = false;
    m_updated = false;
}

void VlcWidgetGL::releaseRenderContext()
{
    std::lock_guard<std::mutex> renderLock(m_renderMutex);
    if (!m_renderContext)
        return;
    // The framebuffers belong to the render context, so it must be current while they are deleted.
    if (m_renderContext->makeCurrent(m_renderSurface.get())) {
        deleteFramebuffers();
        m_renderContext->doneCurrent();
    }
    // From here onMakeCurrent fails until initializeGL creates a new context.
    m_renderContext.reset();
    m_renderSurface.reset();
}

bool VlcWidgetGL::onSetup(void** opaque, const libvlc_video_setup_device_cfg_t*,
                          libvlc_video_setup_device_info_t*)
{
    // *opaque is the this passed to set_output_callbacks.
    auto* self = static_cast<VlcWidgetGL*>(*opaque);
    std::lock_guard<std::mutex> lock(self->m_lock);
    // A new output starts without a size or frame; onUpdateOutput supplies the size.
    self->m_frameSize = QSize();
    self->m_updated = false;
    self->m_hasFrame = false;
    return true;
}

void VlcWidgetGL::onCleanup(void* opaque)
{
    auto* self = static_cast<VlcWidgetGL*>(opaque);
    std::lock_guard<std::mutex> renderLock(self->m_renderMutex);
    // Only the framebuffers go; the render context stays for the next output.
    if (self->m_renderContext && self->m_renderContext->makeCurrent(self->m_renderSurface.get())) {
        self->deleteFramebuffers();
        self->m_renderContext->doneCurrent();
    }
}

void VlcWidgetGL::onSetWindow(void* opaque, libvlc_video_output_resize_cb reportSizeChange, void*,
                              void*, void*, void* reportOpaque)
{
    auto* self = static_cast<VlcWidgetGL*>(opaque);
    std::lock_guard<std::mutex> lock(self->m_windowMutex);
    // Later resizeGL calls reach libvlc through these.
    self->m_reportSizeChange = reportSizeChange;
    self->m_reportOpaque = reportOpaque;
    self->reportWindowSize(); // a widget shown before libvlc asked
}

bool VlcWidgetGL::onUpdateOutput(void* opaque, const libvlc_video_render_cfg_t* cfg,
                                 libvlc_video_output_cfg_t* output)
{
    auto* self = static_cast<VlcWidgetGL*>(opaque);
    {
        std::lock_guard<std::mutex> lock(self->m_lock);
        // Stored under m_lock, because ensureFramebuffers and paintGL read the size and flags
        // under it.
        self->m_frameSize = QSize(static_cast<int>(cfg->width), static_cast<int>(cfg->height));
    }
    // Called inside "make current" the framebuffers are made now; otherwise at the next one.
    if (self->m_renderContext && QOpenGLContext::currentContext() == self->m_renderContext.get()) {
        self->ensureFramebuffers();
        std::lock_guard<std::mutex> lock(self->m_lock);
        // libvlc draws into whichever framebuffer is bound when it renders.
        if (self->m_framebuffers[self->m_renderIndex])
            self->m_framebuffers[self->m_renderIndex]->bind();
    }
    // Describes the framebuffer contents to libvlc: RGBA, full range, BT.709 colour and primaries,
    // sRGB transfer, top-left origin.
    output->u.opengl_format = GL_RGBA;
    output->full_range = true;
    output->colorspace = libvlc_video_colorspace_BT709;
    output->primaries = libvlc_video_primaries_BT709;
    output->transfer = libvlc_video_transfer_func_SRGB;
    output->orientation = libvlc_video_orient_top_left;
    return true;
}

void VlcWidgetGL::onSwap(void* opaque)
{
    auto* self = static_cast<VlcWidgetGL*>(opaque);
    {
        std::lock_guard<std::mutex> lock(self->m_lock);
        // libvlc next renders into the former swapped buffer, never into the displayed one.
        self->m_updated = true;
        std::swap(self->m_renderIndex, self->m_swappedIndex);
    }
    // Widgets belong to the GUI thread: the repaint is asked for there.
    QMetaObject::invokeMethod(self, "update", Qt::QueuedConnection);
}

bool VlcWidgetGL::onMakeCurrent(void* opaque, bool enter)
{
    auto* self = static_cast<VlcWidgetGL*>(opaque);
    if (!enter) {
        // After a failed enter, the mutex was already released and nothing is current, so there is
        // nothing to undo.
        if (!self->m_entered)
            return true;
        self->m_entered = false;
        if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
            // The GUI thread samples the texture from its own context: the frame must be done.
            current->functions()->glFinish();
            current->doneCurrent();
        }
        // Releases the lock taken by the matching enter call.
        self->m_renderMutex.unlock();
        return true;
    }
    // Held past the return, until the leave call; that is why a lock_guard cannot be used.
    self->m_renderMutex.lock();
    // No context before the widget is first shown: libvlc renders the frame later.
    if (!self->m_renderContext ||
        !self->m_renderContext->makeCurrent(self->m_renderSurface.get())) {
        self->m_renderMutex.unlock();
        return false;
    }
    self->m_entered = true;
    // Creates the buffers here when onUpdateOutput ran while the context was not current.
    self->ensureFramebuffers();
    std::lock_guard<std::mutex> lock(self->m_lock);
    if (self->m_framebuffers[self->m_renderIndex])
        self->m_framebuffers[self->m_renderIndex]->bind();
    return true;
}

void* VlcWidgetGL::onGetProcAddress(void*, const char* name)
{
    // Asked for while the render context is current on libvlc's thread.
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // Null when no context is current on the calling thread.
    return current ? reinterpret_cast<void*>(current->getProcAddress(name)) : nullptr;
}
