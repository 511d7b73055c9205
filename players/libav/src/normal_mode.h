#pragma once
// The flat picture: the current frame stretched over the whole widget.
#include "render_view.h"
#include "video_frame.h"

#include <memory>

class TexturedRectangle : public GL::IRenderable
{
public:
    explicit TexturedRectangle(CurrentFrameSlot& currentFrame);
    void render() override;
    void resize(int, int) override {}

private:
    CurrentFrameSlot& m_currentFrame;
    GL::VAO m_vao;
    GL::VBO m_positions;
    GL::VBO m_textureCoordinates;
    GL::IBO m_indices;
    GL::Program m_program;
};

class NormalMode : public AbstractMode
{
public:
    explicit NormalMode(CurrentFrameSlot& currentFrame);
    void render() override;
    void resize(int width, int height) override;

private:
    CurrentFrameSlot& m_currentFrame;
    // Made on the first paint, where the widget's context is current.
    std::unique_ptr<TexturedRectangle> m_rectangle;
};

// Uploads the frame on screen (if any) and returns its texture name, 0 without a frame.
GLuint uploadCurrentFrame(CurrentFrameSlot& currentFrame);
