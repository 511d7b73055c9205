/*
 * Draws VR mode in a fixed order on each paint: the first paint builds the scene, since the GL
 * objects need the widget's context current. Each paint then renders the sphere once per eye with
 * that eye's matrix into a multisampled target and resolves it to a plain texture. It submits both
 * textures to the headset, waits for a new head pose, and draws both textures side by side on the
 * widget. The pose is updated after the submit, so each paint's matrices use the pose fetched
 * during the paint before.
 */
#include "vr_mode.h"

namespace {

const char* const EyesVertexShader =
    "#version 410 core\nlayout(location = 0) in vec4 position;\nlayout(location = 1) in vec2 "
    "v2UVIn;\nnoperspective out vec2 v2UV;\nvoid main()\n{\n\tv2UV = v2UVIn;\n\tgl_Position = "
    "position;\n}\n";
const char* const EyesFragmentShader =
    "#version 410 core\nuniform sampler2D mytexture;\nnoperspective in vec2 v2UV;\nout vec4 "
    "outputColor;\nvoid main()\n{\n\t\toutputColor = texture(mytexture, v2UV);\n}\n";

const GLfloat EyesVertices[] = {-1, -1, 0, 0, 0, -1, 1, 0, -1, 1, 0, 1, 0, 1, 1, 1,
                                0,  -1, 0, 0, 1, -1, 1, 0, 0,  1, 0, 1, 1, 1, 1, 1};
const GLushort EyesIndices[] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};

} // namespace

EyeRenderTarget::EyeRenderTarget(QSize size)
    : m_size(size), m_renderTexture(4, size.width(), size.height()),
      m_resolveTexture(size.width(), size.height())
{
    // The depth buffer must have the same 4 samples as the colour texture, or the framebuffer is
    // incomplete.
    m_depth.bind();
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT, size.width(),
                                     size.height());
    m_renderFramebuffer.bind();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth.name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                           m_renderTexture.name(), 0);
    m_resolveFramebuffer.bind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_resolveTexture.name(), 0);
    // Unbinding keeps later GL calls from drawing into or changing these attachments.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void EyeRenderTarget::render(GL::IRenderable& scene)
{
    GLint previous = 0;
    // The widget's own framebuffer need not be 0, so the binding is saved and restored at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glEnable(GL_MULTISAMPLE);
    glViewport(0, 0, m_size.width(), m_size.height());
    m_renderFramebuffer.bind();
    glEnable(GL_DEPTH_TEST);
    scene.render();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_MULTISAMPLE);
    // The blit resolves the 4 samples into the plain texture that is submitted and shown. Both
    // rectangles are the same size, so nothing is scaled.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_renderFramebuffer.name());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFramebuffer.name());
    glBlitFramebuffer(0, 0, m_size.width(), m_size.height(), 0, 0, m_size.width(), m_size.height(),
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

QMatrix4x4 VRMVP::modelMatrix()
{
    QMatrix4x4 model;
    model.translate(0.0f, -1.0f, -3.0f);
    model.rotate(90.0f, -1.0f, 0.0f, 0.0f);
    model.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    return model;
}

QMatrix4x4 VRMVP::matrix(IHeadset::Eye eye)
{
    // The model matrix is built once and shared by both eyes and by every VRMVP.
    static const QMatrix4x4 model = modelMatrix();
    m_eye = eye;
    // Read right to left, this maps sphere space to tracking space, then to head, then to eye,
    // then to clip space.
    m_last =
        m_context.eyeProjection(eye) * m_context.eyePosition(eye) * m_context.headPose() * model;
    return m_last;
}

DoubleEyeScene::DoubleEyeScene()
    : m_vertices(EyesVertices, sizeof EyesVertices), m_indices(EyesIndices, sizeof EyesIndices, 12),
      m_program(EyesVertexShader, EyesFragmentShader)
{
    // Each vertex is 4 floats (16 bytes): attribute 0 takes the first two as position, attribute 1
    // the next two as texture coordinates.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                          reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    // Unbinding the VAO keeps later attribute setup from being recorded into it.
    m_vao.unbind();
}

void DoubleEyeScene::setTextures(GLuint left, GLuint right)
{
    m_left = left;
    m_right = right;
}

void DoubleEyeScene::resize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void DoubleEyeScene::render()
{
    m_vao.bind();
    m_program.bind();
    // The sampler reads texture unit 0, which is the unit both eye textures are bound to below.
    glUniform1i(m_program.uniform("mytexture"), 0);
    glViewport(0, 0, m_width, m_height);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_left);
    // The first 6 indices draw the left eye's quad. The second 6, starting 12 bytes into the index
    // buffer, draw the right eye's.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindTexture(GL_TEXTURE_2D, m_right);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(6 * sizeof(GLushort)));
    glBindTexture(GL_TEXTURE_2D, 0);
    m_vao.unbind();
    m_program.unbind();
}

struct VRMode::Scene
{
    Scene(CurrentFrameSlot& currentFrame, QSize eyeSize)
        : left(eyeSize), right(eyeSize), sphere(currentFrame)
    {
    }
    EyeRenderTarget left;
    EyeRenderTarget right;
    TexturedSphere sphere;
    DoubleEyeScene desktop;
};

VRMode::VRMode(CurrentFrameSlot& currentFrame, std::unique_ptr<IHeadset> headset)
    : m_currentFrame(currentFrame), m_context(std::move(headset)), m_mvp(m_context)
{
}

VRMode::~VRMode() = default;

void VRMode::resize(int width, int height)
{
    AbstractMode::resize(width, height);
    // Before the first paint there is no scene yet. render() then sizes the desktop scene from the
    // stored width and height.
    if (m_scene)
        m_scene->desktop.resize(width, height);
}

void VRMode::render()
{
    if (!m_scene) {
        m_scene = std::make_unique<Scene>(m_currentFrame, m_context.recommendedEyeSize());
        m_scene->desktop.resize(m_width, m_height);
    }
    const QMatrix4x4 left = m_mvp.matrix(IHeadset::Left);
    // The sphere holds a pointer to the local matrix, so the matrix must stay alive until that eye
    // is rendered.
    m_scene->sphere.setMatrix(&left);
    m_scene->left.render(m_scene->sphere);
    const QMatrix4x4 right = m_mvp.matrix(IHeadset::Right);
    m_scene->sphere.setMatrix(&right);
    m_scene->right.render(m_scene->sphere);
    // Clearing the pointer stops the sphere from keeping the address of a local that goes out of
    // scope when render() returns.
    m_scene->sphere.setMatrix(nullptr);
    m_context.submit(m_scene->left.textureName(), m_scene->right.textureName());
    m_context.updateHeadPose();
    m_scene->desktop.setTextures(m_scene->left.textureName(), m_scene->right.textureName());
    m_scene->desktop.render();
}
