// Recording what Windows plays (WASAPI loopback) is not written yet: docs/sound-follower.md
// has the plan.
#include "ostra/sound_capture.h"

namespace Ostra {

namespace {
constexpr const char* NotAvailable =
    "Recording the sound that plays is not available on this system";
}

std::vector<std::string> soundSources(std::string& error)
{
    error = NotAvailable;
    return {};
}

std::unique_ptr<SoundCapture> openSoundCapture(const std::string&, int, std::string& error)
{
    error = NotAvailable;
    return nullptr;
}

} // namespace Ostra
