/*
 * A headset with no device behind it. The newest one is reachable through current(), its pose is a
 * yaw about the vertical axis, and each eye texture submitted is read back into an image that
 * submitted() returns.
 */
#include "simulated_headset.h"

namespace {
std::atomic<SimulatedHeadset*> g_current{nullptr};
}

SimulatedHeadset::SimulatedHeadset()
{
    g_current = this;
}

SimulatedHeadset::~SimulatedHeadset()
{
    SimulatedHeadset* self = this;
    // Clears the global only if it still points here, so destroying an older headset leaves a
    // newer one current.
    g_current.compare_exchange_strong(self, nullptr);
}

SimulatedHeadset* SimulatedHeadset::current()
{
    return g_current;
}

QMatrix4x4 SimulatedHeadset::projection(Eye, float nearZ, float farZ) const
{
    QMatrix4x4 matrix;
    matrix.perspective(90.0f, 1.0f, nearZ, farZ);
    return matrix;
}

QMatrix4x4 SimulatedHeadset::eyeToHead(Eye eye) const
{
    QMatrix4x4 matrix;
    matrix.translate(eye == Left ? -EyeOffsetMetres : EyeOffsetMetres, 0.0f, 0.0f);
    return matrix;
}

bool SimulatedHeadset::waitForHeadPose(QMatrix4x4& deviceToTracking)
{
    deviceToTracking.setToIdentity();
    deviceToTracking.rotate(m_yawDegrees, 0.0f, 1.0f, 0.0f);
    return true;
}

void SimulatedHeadset::submit(Eye eye, GLuint texture)
{
    QImage image(EyeSizePixels, EyeSizePixels, QImage::Format_RGBA8888);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Reads texture level 0 into the image, which needs the OpenGL context current.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glBindTexture(GL_TEXTURE_2D, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_submitted[eye] = image.mirrored(); // OpenGL rows run bottom-up
    ++m_submitCount;
}

QImage SimulatedHeadset::submitted(Eye eye) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_submitted[eye];
}
