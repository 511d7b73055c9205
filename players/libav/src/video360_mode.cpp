/*
 * Shows the current frame on the inside of a sphere, viewed from its centre; mouse drags turn the
 * view and the wheel zooms. Input events only change yaw, pitch and field of view. render() builds
 * a new matrix from them each time and lends it to the sphere, which is created on the first draw.
 */
#include "video360_mode.h"

#include <algorithm>

// The destructor removes the listener it adds here, so the input handler must outlive this mode.
Video360Mode::Video360Mode(CurrentFrameSlot& currentFrame, AbstractInputHandler* input)
    : m_currentFrame(currentFrame), m_input(input)
{
    if (m_input)
        m_input->addInputListener(this);
}

Video360Mode::~Video360Mode()
{
    if (m_input)
        m_input->removeInputListener(this);
}

QMatrix4x4 Video360Mode::matrix() const
{
    QMatrix4x4 projection;
    // A zero height falls back to an aspect of 1.
    const float aspect =
        m_height > 0 ? static_cast<float>(m_width) / static_cast<float>(m_height) : 1.0f;
    // Near 0.1 and far 10 take in the radius-5 sphere seen from its centre.
    projection.perspective(m_fieldOfViewDegrees, aspect, 0.1f, 10.0f);
    QMatrix4x4 view;
    view.rotate(-m_pitchDegrees, 1.0f, 0.0f, 0.0f);
    view.rotate(m_yawDegrees, 0.0f, 1.0f, 0.0f);
    // The sphere's poles up and down, the picture's middle straight ahead.
    QMatrix4x4 model;
    model.rotate(90.0f, -1.0f, 0.0f, 0.0f);
    model.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    return projection * view * model;
}

void Video360Mode::resize(int width, int height)
{
    AbstractMode::resize(width, height);
    glViewport(0, 0, width, height);
}

void Video360Mode::render()
{
    if (!m_sphere)
        m_sphere = std::make_unique<TexturedSphere>(m_currentFrame);
    const QMatrix4x4 mvp = matrix();
    glViewport(0, 0, m_width, m_height);
    glEnable(GL_DEPTH_TEST);
    // The matrix is a local, so the pointer is cleared after drawing and the sphere never keeps
    // it.
    m_sphere->setMatrix(&mvp);
    m_sphere->render();
    m_sphere->setMatrix(nullptr);
    glDisable(GL_DEPTH_TEST);
}

void Video360Mode::onMousePress(float, float)
{
    m_dragging = true;
}

void Video360Mode::onMouseRelease(float, float)
{
    m_dragging = false;
}

void Video360Mode::onMouseMove(float, float, float dx, float dy)
{
    if (!m_dragging)
        return;
    // The picture follows the hand: dragging right turns the view left.
    m_yawDegrees = m_yawDegrees - dx * DegreesPerPixel;
    // Pitch is clamped short of ±90° so the view never reaches straight up or down.
    m_pitchDegrees = std::clamp(m_pitchDegrees + dy * DegreesPerPixel, -89.0f, 89.0f);
}

void Video360Mode::onWheel(float, float vertical)
{
    // One wheel notch (120) narrows the view by 5°.
    m_fieldOfViewDegrees =
        std::clamp(m_fieldOfViewDegrees - vertical / 120.0f * 5.0f, MinFieldOfView, MaxFieldOfView);
}
