// Recording through the PulseAudio server (PipeWire's PulseAudio server alike) with its simple
// API: one record stream of mono float, read in blocks on the caller's thread.
#include "ostra/sound_capture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace Ostra {

namespace {

// The server's name for the monitor of whatever the default sink is.
constexpr const char* DefaultMonitor = "@DEFAULT_MONITOR@";
// Blocks of 10 ms from the server: small enough that the latency figure stays fresh.
constexpr int FragmentMs = 10;

std::string pulseError(const char* what, int code)
{
    return std::string(what) + ": " + pa_strerror(code);
}

class PulseCapture : public SoundCapture
{
public:
    explicit PulseCapture(pa_simple* stream) : m_stream(stream) {}
    ~PulseCapture() override { pa_simple_free(m_stream); }

    bool read(float* samples, std::size_t count) override
    {
        int code = 0;
        if (pa_simple_read(m_stream, samples, count * sizeof(float), &code) < 0) {
            m_error = pulseError("the recording stopped", code);
            return false;
        }
        return true;
    }

    std::int64_t latencyUs() override
    {
        int code = 0;
        const pa_usec_t latency = pa_simple_get_latency(m_stream, &code);
        if (latency == pa_usec_t(-1))
            return -1;
        return std::int64_t(latency);
    }

    std::string error() const override { return m_error; }

private:
    pa_simple* m_stream;
    std::string m_error;
};

} // namespace

std::unique_ptr<SoundCapture> openSoundCapture(const std::string& sourceName, int sampleRate,
                                               std::string& error)
{
    if (sampleRate <= 0 || sampleRate > 192000) {
        error = "a sample rate of " + std::to_string(sampleRate) + " Hz cannot be recorded";
        return nullptr;
    }
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = std::uint32_t(sampleRate);
    spec.channels = 1;
    pa_buffer_attr buffer{};
    buffer.maxlength = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(sampleRate / (1000 / FragmentMs)) * sizeof(float);
    const std::string source = sourceName.empty() ? DefaultMonitor : sourceName;
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Rivelle", PA_STREAM_RECORD, source.c_str(),
                                      "Sound follower", &spec, nullptr, &buffer, &code);
    if (!stream) {
        error = pulseError(("cannot record from " + source).c_str(), code);
        return nullptr;
    }
    return std::make_unique<PulseCapture>(stream);
}

} // namespace Ostra
