// Recording what Windows plays (WASAPI loopback) is not written yet: docs/sound-follower.md
// has the plan.
#include "ostra/sound_capture.h"

namespace Ostra {

std::unique_ptr<SoundCapture> openSoundCapture(const std::string&, int, std::string& error)
{
    error = "Recording the sound that plays is not available on this system";
    return nullptr;
}

} // namespace Ostra
