#pragma once
// The head-mounted display as VR mode sees it: whether a runtime is there, the eye picture size
// it wants, each eye's projection and place in the head, the head's pose, and the eye pictures
// handed over each frame. Backends: "none" (no runtime) and "simulated" (for tests: a fixed
// projection, a scripted head pose, and the submitted eye pictures kept for reading back).
#include <GL/glew.h>

#include <QMatrix4x4>
#include <QSize>

#include <memory>

class IHeadset
{
public:
    enum Eye
    {
        Left = 0,
        Right = 1
    };

    virtual ~IHeadset() = default;
    virtual bool isPresent() const = 0;
    virtual QSize recommendedEyeSize() const = 0;
    virtual QMatrix4x4 projection(Eye eye, float nearZ, float farZ) const = 0;
    virtual QMatrix4x4 eyeToHead(Eye eye) const = 0;
    // Waits for the display's next frame; false when no valid pose is known.
    virtual bool waitForHeadPose(QMatrix4x4& deviceToTracking) = 0;
    // Hands over an eye's picture (an RGBA texture of the recommended size); called with the
    // OpenGL context current.
    virtual void submit(Eye eye, GLuint texture) = 0;
};

// The backend named by the environment variable "ARVENKO_HEADSET" ("simulated"); "none"
// otherwise.
std::unique_ptr<IHeadset> createHeadset();
