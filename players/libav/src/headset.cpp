/*
 * Picks the headset backend: the simulated one when the environment variable asks for it,
 * otherwise a backend that reports nothing present, gives an invalid size and identity matrices,
 * and ignores submitted textures.
 */
#include "headset.h"

#include "simulated_headset.h"

#include <QByteArray>

namespace {

class NoHeadset : public IHeadset
{
public:
    bool isPresent() const override { return false; }
    QSize recommendedEyeSize() const override { return QSize(); }
    QMatrix4x4 projection(Eye, float, float) const override { return QMatrix4x4(); }
    QMatrix4x4 eyeToHead(Eye) const override { return QMatrix4x4(); }
    bool waitForHeadPose(QMatrix4x4&) override { return false; }
    void submit(Eye, GLuint) override {}
};

} // namespace

std::unique_ptr<IHeadset> createHeadset()
{
    // Only the exact value selects it; any other value, or an unset variable, gives the no-headset
    // backend.
    if (qgetenv("ARVENKO_HEADSET") == "simulated")
        return std::make_unique<SimulatedHeadset>();
    return std::make_unique<NoHeadset>();
}
