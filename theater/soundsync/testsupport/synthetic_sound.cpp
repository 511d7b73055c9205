/*
 * Builds deterministic test sound. syntheticSoundtrack strings together random segments drawn from
 * a seeded Mersenne Twister, excerpt cuts and mixes a stretch of such sound, and writeWav stores
 * samples as a 16-bit mono PCM WAV file. The generator is the only source of randomness, so the
 * same seed and rate always give the same samples.
 */
#include "synthetic_sound.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace SoundSync::Testing {

namespace {
constexpr double Pi = 3.14159265358979323846;
}

std::vector<float> syntheticSoundtrack(double seconds, std::uint32_t seed, int sampleRate)
{
    // Every draw below comes from this one generator in a fixed order, so the whole soundtrack
    // follows from the seed.
    std::mt19937 random(seed);
    const auto uniform = [&](double low, double high) {
        // Maps a raw draw onto [low, high]; random() can return max(), so high itself is
        // reachable.
        return low + (high - low) * (double(random()) / double(std::mt19937::max()));
    };
    const auto total = std::size_t(seconds * sampleRate);
    std::vector<float> sound;
    sound.reserve(total);
    while (sound.size() < total) {
        // Each segment lasts 0.2 to 1.2 s; at a rate of 8000 Hz that is 1600 to 9600 samples.
        const auto length = std::size_t(uniform(0.2, 1.2) * sampleRate);
        // Seven kinds: 0 is silence, 1 and 2 are both noise so noise is twice as likely, and 5 and
        // 6 both fall to the default.
        const int kind = int(random() % 7);
        const double level = uniform(0.05, 0.5);
        const double f0 = uniform(150, 2500), f1 = uniform(150, 2500);
        const double attack = uniform(0.005, 0.1) * sampleRate;
        double phase = 0;
        // The last segment is cut short so the result holds exactly total samples.
        for (std::size_t i = 0; i < length && sound.size() < total; ++i) {
            const double t = double(i) / sampleRate;
            // The envelope rises linearly over the attack, then decays as exp(-3 i/length), so
            // each segment ends near 5% of its peak.
            const double shape =
                std::min(1.0, double(i) / attack) * std::exp(-3.0 * double(i) / double(length));
            double s = 0;
            switch (kind) {
            case 0: // silence
                break;
            case 1:
            case 2: // a noise burst
                s = uniform(-1, 1) * shape;
                break;
            case 3: // a tone with two overtones
                s = (std::sin(2 * Pi * f0 * t) + 0.5 * std::sin(4 * Pi * f0 * t) +
                     0.25 * std::sin(6 * Pi * f0 * t)) *
                    shape * 0.6;
                break;
            case 4: // a chirp
                // The phase is summed sample by sample so the frequency sweeps from f0 to f1
                // without jumps.
                phase += 2 * Pi * (f0 + (f1 - f0) * double(i) / double(length)) / sampleRate;
                s = std::sin(phase) * shape;
                break;
            default: // a tone under noise, as music under an effect
                s = (0.7 * std::sin(2 * Pi * f0 * t) + 0.3 * uniform(-1, 1)) * shape;
                break;
            }
            sound.push_back(float(s * level));
        }
    }
    return sound;
}

std::vector<float> excerpt(const std::vector<float>& source, std::size_t from, std::size_t count,
                           float gain, const std::vector<float>& mix, float mixGain)
{
    std::vector<float> out(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        if (from + i < source.size())
            out[i] = source[from + i] * gain;
        if (i < mix.size())
            out[i] += mix[i] * mixGain;
    }
    return out;
}

// The header is 44 bytes: a RIFF size of 36 plus the data, a 16-byte fmt chunk, then the data
// chunk.
bool writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate)
{
    std::ofstream out(path, std::ios::binary);
    // Writes value little-endian, lowest byte first, as RIFF requires.
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(char((value >> (8 * i)) & 0xff));
    };
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(std::uint32_t(sampleRate), 4);
    // Byte rate and block align are for one channel of 2-byte samples.
    put(std::uint32_t(sampleRate) * 2, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    // Samples are clamped to [-1, 1] and scaled by 32767, then written as the two bytes of the
    // signed value; -1.0 becomes -32767.
    for (float s : samples)
        put(std::uint32_t(
                std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767)))),
            2);
    // The stream's error state sticks, so this is false if the file could not be opened or any
    // write failed.
    return bool(out);
}

} // namespace SoundSync::Testing
