#pragma once
// VR mode: the frame on a sphere around the viewer, rendered once per eye into the headset's eye
// pictures, with both eyes side by side on the desktop.
#include "render_view.h"
#include "textured_sphere.h"
#include "vr_context.h"

#include <memory>

// One eye's picture: rendered with 4-sample multisampling, resolved into a plain texture.
class EyeRenderTarget
{
public:
    explicit EyeRenderTarget(QSize size);
    void render(GL::IRenderable& scene);
    GLuint textureName() const { return m_resolveTexture.name(); }

private:
    QSize m_size;
    GL::RBO m_depth;
    GL::MultisampleTexture m_renderTexture;
    GL::FBO m_renderFramebuffer;
    GL::Texture m_resolveTexture;
    GL::FBO m_resolveFramebuffer;
};

class IModelViewProjection
{
public:
    virtual ~IModelViewProjection() = default;
    virtual QMatrix4x4 matrix(IHeadset::Eye eye) = 0;
};

// Projection x eye position x head pose x the sphere's model matrix, for one eye.
class VRMVP : public IModelViewProjection
{
public:
    explicit VRMVP(const VrContext& context) : m_context(context) {}
    QMatrix4x4 matrix(IHeadset::Eye eye) override;

    // The sphere's place: turned so the picture's middle lies ahead, a little down and back.
    static QMatrix4x4 modelMatrix();

private:
    const VrContext& m_context;
    IHeadset::Eye m_eye = IHeadset::Left;
    QMatrix4x4 m_last;
};

// Both eye pictures side by side over the whole widget.
class DoubleEyeScene : public GL::IRenderable
{
public:
    DoubleEyeScene();
    void setTextures(GLuint left, GLuint right);
    void render() override;
    void resize(int width, int height) override;

private:
    GLuint m_left = 0;
    GLuint m_right = 0;
    int m_width = 0;
    int m_height = 0;
    GL::VAO m_vao;
    GL::VBO m_vertices;
    GL::IBO m_indices;
    GL::Program m_program;
};

class VRMode : public AbstractMode
{
public:
    VRMode(CurrentFrameSlot& currentFrame, std::unique_ptr<IHeadset> headset);
    ~VRMode() override;
    void render() override;
    void resize(int width, int height) override;

private:
    // GL objects come to life on the first paint, where the context is current.
    struct Scene;

    CurrentFrameSlot& m_currentFrame;
    VrContext m_context;
    VRMVP m_mvp;
    std::unique_ptr<Scene> m_scene;
};
