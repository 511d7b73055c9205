#include "vr_context.h"

namespace {
constexpr float NearZ = 1.0f;
constexpr float FarZ = 10.0f;
} // namespace

VrContext::VrContext(std::unique_ptr<IHeadset> headset) : m_headset(std::move(headset)) {}

QSize VrContext::recommendedEyeSize() const
{
    return hasSystem() ? m_headset->recommendedEyeSize() : QSize(100, 100);
}

// Without a headset an identity projection would put the whole view inside the sphere, where
// nothing is drawn: a plain square 90° view shows the picture on the desktop instead.
QMatrix4x4 VrContext::eyeProjection(IHeadset::Eye eye) const
{
    if (hasSystem())
        return m_headset->projection(eye, NearZ, FarZ);
    QMatrix4x4 fallback;
    fallback.perspective(90.0f, 1.0f, NearZ, FarZ);
    return fallback;
}

QMatrix4x4 VrContext::eyePosition(IHeadset::Eye eye) const
{
    return hasSystem() ? m_headset->eyeToHead(eye).inverted() : QMatrix4x4();
}

void VrContext::updateHeadPose()
{
    QMatrix4x4 deviceToTracking;
    if (hasSystem() && m_headset->waitForHeadPose(deviceToTracking))
        m_headPose = deviceToTracking.inverted();
}

void VrContext::submit(GLuint leftTexture, GLuint rightTexture)
{
    if (!hasSystem())
        return;
    m_headset->submit(IHeadset::Left, leftTexture);
    m_headset->submit(IHeadset::Right, rightTexture);
}
