#pragma once
// Records the sound this machine plays (or another sound source) as mono float samples, for the
// sound follower. The sound server's own latency for the recording is reported beside the
// samples, so a reader knows when the last sample it read was played.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostra {

class SoundCapture
{
public:
    virtual ~SoundCapture() = default;

    // Waits for `count` samples (mono, at the rate asked for) and stores them; false with
    // error() when the recording broke (the server went away).
    virtual bool read(float* samples, std::size_t count) = 0;
    // How long ago the last sample read was played, as the sound server reports it: the
    // recording's buffer and the source's own latency. -1 when the server gives no figure.
    virtual std::int64_t latencyUs() = 0;
    virtual std::string error() const = 0;
};

// `sourceName` empty: what the default output plays (the monitor of the default sink on
// Linux); otherwise that source by its name. Null with `error` set when it cannot be opened (a
// name the sound server does not have: the error lists the names it has).
std::unique_ptr<SoundCapture> openSoundCapture(const std::string& sourceName, int sampleRate,
                                               std::string& error);

// The names of the sources that can be recorded (empty with `error` set when the sound server
// cannot be asked).
std::vector<std::string> soundSources(std::string& error);

} // namespace Ostra
