#pragma once
// The 360° view on the desktop: the frame on the inside of the sphere seen from its centre.
// Dragging with the mouse looks around, the wheel narrows or widens the field of view.
#include "render_view.h"
#include "textured_sphere.h"

#include <atomic>
#include <memory>

class Video360Mode : public AbstractMode, public IInputListener
{
public:
    Video360Mode(CurrentFrameSlot& currentFrame, AbstractInputHandler* input);
    ~Video360Mode() override;
    void render() override;
    void resize(int width, int height) override;

    void onMousePress(float x, float y) override;
    void onMouseRelease(float x, float y) override;
    void onMouseMove(float x, float y, float dx, float dy) override;
    void onWheel(float horizontal, float vertical) override;

    // Where the view looks: degrees to the right of the picture's middle, degrees up, and the
    // vertical field of view.
    float yawDegrees() const { return m_yawDegrees; }
    float pitchDegrees() const { return m_pitchDegrees; }
    float fieldOfViewDegrees() const { return m_fieldOfViewDegrees; }
    QMatrix4x4 matrix() const;

    static constexpr float DegreesPerPixel = 0.2f;
    static constexpr float MinFieldOfView = 30.0f;
    static constexpr float MaxFieldOfView = 110.0f;

private:
    CurrentFrameSlot& m_currentFrame;
    AbstractInputHandler* m_input;
    std::unique_ptr<TexturedSphere> m_sphere;
    std::atomic<float> m_yawDegrees{0.0f};
    std::atomic<float> m_pitchDegrees{0.0f};
    std::atomic<float> m_fieldOfViewDegrees{75.0f};
    bool m_dragging = false;
};
