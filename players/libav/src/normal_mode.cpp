/*
 * Draws the current frame as a textured quad. letterbox finds the largest centred viewport of the
 * picture's shape. TexturedRectangle turns the picture by rotating which texture corner each
 * screen corner samples. NormalMode copies the picture shape under the slot mutex on every paint,
 * swaps the aspect for quarter turns, draws inside the fitted viewport and then restores the full
 * one.
 */
#include "normal_mode.h"

#include <algorithm>
#include <cmath>

namespace {

// Screen corners in clip space, ordered top left, top right, bottom right, bottom left; the
// texture coordinates follow the same order, with texture row 0 at the top; the indices make two
// triangles from them.
const GLfloat Positions[] = {-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0};
const GLfloat TextureCoordinates[] = {0, 0, 1, 0, 1, 1, 0, 1};
const GLuint Indices[] = {0, 1, 3, 1, 2, 3};

const char* const VertexShader =
    "#version 330 core\nin vec3 Vertice;\nin vec2 VertTexCoord;\nout vec2 "
    "fragTexCoord;\n\nvoid main() {\n\tfragTexCoord = "
    "VertTexCoord;\n\tgl_Position.xyz = Vertice;\n\tgl_Position.w = 1.0;\n}\n";
const char* const FragmentShader = "#version 330 core\nuniform sampler2D tex;\nin vec2 "
                                   "fragTexCoord;\nout vec4 finalColor;\n\nvoid "
                                   "main() {\n\tfinalColor = texture(tex, fragTexCoord);\n}\n";

} // namespace

// A NaN or non-positive aspect fails the first test and gets the whole widget. Example: a
// 1920x1200 widget with aspect 16/9 needs 2133 px of width, so it is fitted by width: height
// round(1920/1.778) = 1080 and y = (1200 - 1080) / 2 = 60. std::max keeps at least one pixel.
ViewportRect letterbox(int width, int height, double aspect)
{
    if (!(aspect > 0.0) || width <= 0 || height <= 0)
        return ViewportRect{0, 0, width, height};
    if (width >= aspect * height) {
        const int fitted = std::max(1, static_cast<int>(std::lround(aspect * height)));
        return ViewportRect{(width - fitted) / 2, 0, fitted, height};
    }
    const int fitted = std::max(1, static_cast<int>(std::lround(width / aspect)));
    return ViewportRect{0, (height - fitted) / 2, width, fitted};
}

// The slot mutex is held through the upload, so present() cannot hand the frame back meanwhile.
GLuint uploadCurrentFrame(CurrentFrameSlot& currentFrame)
{
    std::lock_guard<std::mutex> lock(currentFrame.mutex);
    if (!currentFrame.frame)
        return 0;
    currentFrame.frame->upload();
    return currentFrame.frame->textureName();
}

TexturedRectangle::TexturedRectangle(CurrentFrameSlot& currentFrame)
    : m_currentFrame(currentFrame), m_positions(Positions, sizeof Positions),
      m_textureCoordinates(TextureCoordinates, sizeof TextureCoordinates),
      m_indices(Indices, sizeof Indices, 6), m_program(VertexShader, FragmentShader)
{
    m_vao.unbind();
}

void TexturedRectangle::setClockwiseDegrees(int degrees)
{
    // Returns early so the buffer is not rewritten on every paint.
    if (degrees == m_clockwiseDegrees)
        return;
    m_clockwiseDegrees = degrees;
    // Corner k of the screen (top left, top right, bottom right, bottom left) shows the picture
    // corner that the turn brings there.
    const int quarters = (degrees / 90) % 4;
    GLfloat turned[8];
    for (int corner = 0; corner < 4; ++corner) {
        // For 90 degrees, quarters is 1 and screen corner 0 (top left) samples picture corner 3
        // (bottom left), so the picture appears turned clockwise. Degrees that are not a multiple
        // of 90 are truncated to whole quarters.
        const int source = (corner + 4 - quarters) % 4;
        turned[2 * corner] = TextureCoordinates[2 * source];
        turned[2 * corner + 1] = TextureCoordinates[2 * source + 1];
    }
    m_textureCoordinates.bind();
    // Overwrites all eight coordinates in the buffer just bound to GL_ARRAY_BUFFER.
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof turned, turned);
}

void TexturedRectangle::render()
{
    const GLuint texture = uploadCurrentFrame(m_currentFrame);
    m_vao.bind();
    m_program.bind();
    m_indices.bind();
    const GLint vertice = m_program.attribute("Vertice");
    const GLint coordinates = m_program.attribute("VertTexCoord");
    m_positions.bind();
    if (vertice >= 0) {
        glVertexAttribPointer(static_cast<GLuint>(vertice), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(static_cast<GLuint>(vertice));
    }
    m_textureCoordinates.bind();
    if (coordinates >= 0) {
        glVertexAttribPointer(static_cast<GLuint>(coordinates), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(static_cast<GLuint>(coordinates));
    }
    glActiveTexture(GL_TEXTURE0);
    // Without a frame the texture name is 0, so no texture is bound.
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(m_program.uniform("tex"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // Unbinding afterwards leaves no VAO, texture or program bound for other drawing.
    m_vao.unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    m_program.unbind();
}

NormalMode::NormalMode(CurrentFrameSlot& currentFrame) : m_currentFrame(currentFrame) {}

void NormalMode::render()
{
    if (!m_rectangle)
        m_rectangle = std::make_unique<TexturedRectangle>(m_currentFrame);
    PictureShape shape;
    {
        std::lock_guard<std::mutex> lock(m_currentFrame.mutex);
        shape = m_currentFrame.shape;
    }
    const bool sideways = shape.clockwiseDegrees == 90 || shape.clockwiseDegrees == 270;
    // A quarter turn swaps width and height: a 16:9 picture turned 90 degrees fits a box of aspect
    // 0.5625.
    const double aspect =
        sideways && shape.displayAspect > 0 ? 1.0 / shape.displayAspect : shape.displayAspect;
    const ViewportRect area = letterbox(m_width, m_height, aspect);
    m_rectangle->setClockwiseDegrees(shape.clockwiseDegrees);
    glViewport(area.x, area.y, area.width, area.height);
    m_rectangle->render();
    // Restores the full-widget viewport that resize() set.
    glViewport(0, 0, m_width, m_height);
}

void NormalMode::resize(int width, int height)
{
    AbstractMode::resize(width, height);
    glViewport(0, 0, width, height);
}
