#pragma once
// The flat picture: the current frame in its display shape (sample aspect ratio and rotation
// tag applied), as large as the widget allows, centred on black.
#include "render_view.h"
#include "video_frame.h"

#include <memory>

class TexturedRectangle : public GL::IRenderable
{
public:
    explicit TexturedRectangle(CurrentFrameSlot& currentFrame);
    void render() override;
    void resize(int, int) override {}
    // Turns the picture clockwise by a multiple of 90 degrees.
    void setClockwiseDegrees(int degrees);

private:
    CurrentFrameSlot& m_currentFrame;
    int m_clockwiseDegrees = 0;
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

// Where a picture of display aspect `aspect` (width over height, already turned) goes in a
// width x height widget: the largest centred rectangle of that shape. The whole widget when the
// aspect is unknown.
struct ViewportRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ViewportRect letterbox(int width, int height, double aspect);

// Uploads the frame on screen (if any) and returns its texture name, 0 without a frame.
GLuint uploadCurrentFrame(CurrentFrameSlot& currentFrame);
