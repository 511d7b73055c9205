#pragma once
// VR mode's link to the headset, with the fall-backs used when no runtime is there: 100 x 100
// eyes, a square 90° projection, eyes and head at the origin, nothing submitted.
#include "headset.h"

#include <memory>

class VrContext
{
public:
    explicit VrContext(std::unique_ptr<IHeadset> headset);

    bool hasSystem() const { return m_headset->isPresent(); }
    QSize recommendedEyeSize() const;
    QMatrix4x4 eyeProjection(IHeadset::Eye eye) const;
    // Head space to eye space (the inverse of the eye's place in the head).
    QMatrix4x4 eyePosition(IHeadset::Eye eye) const;
    // Tracking space to head space (the inverse of the last valid head pose).
    QMatrix4x4 headPose() const { return m_headPose; }
    void updateHeadPose();
    void submit(GLuint leftTexture, GLuint rightTexture);

private:
    std::unique_ptr<IHeadset> m_headset;
    QMatrix4x4 m_headPose;
};
