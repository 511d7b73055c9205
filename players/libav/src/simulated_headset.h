#pragma once
// A headset for tests: 90° square eyes 64 mm apart, a head that turns by a scripted yaw, and the
// last submitted picture of each eye kept as an image.
#include "headset.h"

#include <QImage>

#include <atomic>
#include <mutex>

class SimulatedHeadset : public IHeadset
{
public:
    SimulatedHeadset();
    ~SimulatedHeadset() override;

    bool isPresent() const override { return true; }
    QSize recommendedEyeSize() const override { return QSize(EyeSizePixels, EyeSizePixels); }
    QMatrix4x4 projection(Eye eye, float nearZ, float farZ) const override;
    QMatrix4x4 eyeToHead(Eye eye) const override;
    bool waitForHeadPose(QMatrix4x4& deviceToTracking) override;
    void submit(Eye eye, GLuint texture) override;

    void setYawDegrees(float yaw) { m_yawDegrees = yaw; }
    QImage submitted(Eye eye) const;
    int submitCount() const { return m_submitCount; }

    // The most recently made simulated headset of the process (null when none lives).
    static SimulatedHeadset* current();

    static constexpr int EyeSizePixels = 200;
    static constexpr float EyeOffsetMetres = 0.032f;

private:
    std::atomic<float> m_yawDegrees{0.0f};
    mutable std::mutex m_mutex;
    QImage m_submitted[2];
    std::atomic<int> m_submitCount{0};
};
