// Recording through the PulseAudio server (PipeWire's PulseAudio server alike) with its simple
// API: one record stream of mono float, read in blocks on the caller's thread.
#include "ostra/sound_capture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>

namespace Ostra {

namespace {

// The server's name for the monitor of whatever the default sink is.
constexpr const char* DefaultMonitor = "@DEFAULT_MONITOR@";
// Blocks of 10 ms from the server: small enough that the latency figure stays fresh.
constexpr int FragmentMs = 10;
// How long the server may take to list its sources.
constexpr std::chrono::seconds ListTimeout{5};
// Upper bound of 100 ms for each poll, so the listing deadline is checked at least that often.
constexpr int PollTimeoutUs = 100000;

// Joins the step that failed with the server's text for the code.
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
        // Blocks until the full count × sizeof(float) bytes have been read.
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
        // The library reports failure as (pa_usec_t)-1; the error code is ignored, and the figure
        // is passed on as -1.
        if (latency == pa_usec_t(-1))
            return -1;
        return std::int64_t(latency);
    }

    std::string error() const override { return m_error; }

private:
    pa_simple* m_stream;
    std::string m_error;
};

// Shared by soundSources and the addSource callback: the names collected so far, and whether the
// server has ended the list.
struct SourceListing
{
    std::vector<std::string> names;
    bool done = false;
};

void addSource(pa_context*, const pa_source_info* info, int last, void* listing)
{
    auto& to = *static_cast<SourceListing*>(listing);
    // The final callback carries a nonzero last and no entry; it only marks the list complete.
    if (last)
        to.done = true;
    else if (info && info->name)
        to.names.push_back(info->name);
}

} // namespace

std::vector<std::string> soundSources(std::string& error)
{
    SourceListing listing;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Rivelle");
    pa_operation* operation = nullptr;
    // Preset to the timeout text, because the loop can also end by its deadline or by a main loop
    // failure with this text still set; it is cleared only when the listing completed.
    error = "the sound server did not list its sources in time";
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        error = pulseError("cannot reach the sound server", pa_context_errno(context));
    } else {
        const auto deadline = std::chrono::steady_clock::now() + ListTimeout;
        while (!listing.done && std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            // A failed or terminated connection ends the wait at once.
            if (!PA_CONTEXT_IS_GOOD(state)) {
                error = pulseError("cannot reach the sound server", pa_context_errno(context));
                break;
            }
            // The list is requested once, the first time the context is ready; until then the loop
            // only drives the connection.
            if (state == PA_CONTEXT_READY && !operation)
                operation = pa_context_get_source_info_list(context, addSource, &listing);
            // One main loop iteration; a failure in any step ends the loop.
            if (pa_mainloop_prepare(loop, PollTimeoutUs) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    // The operation and the context are released before the main loop whose API they use.
    if (operation)
        pa_operation_unref(operation);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    // A listing that did not complete returns nothing, not a partial list.
    if (!listing.done)
        return {};
    error.clear();
    return listing.names;
}

std::unique_ptr<SoundCapture> openSoundCapture(const std::string& sourceName, int sampleRate,
                                               std::string& error)
{
    // Accepts 1 to 192000 Hz.
    if (sampleRate <= 0 || sampleRate > 192000) {
        error = "a sample rate of " + std::to_string(sampleRate) + " Hz cannot be recorded";
        return nullptr;
    }
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_FLOAT32NE;
    sampleFormat.rate = std::uint32_t(sampleRate);
    sampleFormat.channels = 1;
    pa_buffer_attr buffer{};
    // -1 lets the server choose the maximum buffer length.
    buffer.maxlength = std::uint32_t(-1);
    // Bytes per 10 ms block. Example: at 48000 Hz, 48000 / 100 = 480 samples × sizeof(float)
    // bytes.
    buffer.fragsize = std::uint32_t(sampleRate / (1000 / FragmentMs)) * sizeof(float);
    const std::string source = sourceName.empty() ? DefaultMonitor : sourceName;
    // A name the server does not have would otherwise only say "No such entity". Names in @
    // (@DEFAULT_MONITOR@, @DEFAULT_SOURCE@) are the server's own and not in its list.
    if (source.front() != '@') {
        const std::vector<std::string> sources = soundSources(error);
        // When the listing fails, its error is returned as it stands.
        if (!error.empty())
            return nullptr;
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
            // Example: there is no sound source "x"; the sound server has: a, b.
            error = "there is no sound source \"" + source + "\"; the sound server has: ";
            for (std::size_t i = 0; i < sources.size(); ++i)
                error += (i ? ", " : "") + sources[i];
            if (sources.empty())
                error += "none";
            return nullptr;
        }
    }
    int code = 0;
    // A null server means the default server; a null channel map means the default map for one
    // channel.
    pa_simple* stream = pa_simple_new(nullptr, "Rivelle", PA_STREAM_RECORD, source.c_str(),
                                      "Sound follower", &sampleFormat, nullptr, &buffer, &code);
    if (!stream) {
        error = pulseError(("cannot record from " + source).c_str(), code);
        return nullptr;
    }
    return std::make_unique<PulseCapture>(stream);
}

} // namespace Ostra
