// The PulseAudio sound server's own figure: the buffer and sink latency of the one playback
// stream of this process, from the server's list of playback streams.
#include "sound_server_latency.h"

#include "ostra/process_info.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

// Milliseconds since the steady clock's epoch, which is arbitrary: only differences between calls,
// and comparisons with Report::atMs, carry meaning.
double steadyNowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// Questions go to the server about ten times a second, and each answer replaces the report before
// it.
constexpr auto PollInterval = std::chrono::milliseconds(100);

// connect() must succeed before poll() runs on m_thread, because poll() uses the loop and context
// that connect() made. The destructor undoes things in reverse order: first the poll thread, then
// the loop, then the context.
class PulseLatency : public SoundServerLatency
{
public:
    explicit PulseLatency(std::function<double()> handedMs)
        : m_handedMs(std::move(handedMs)), m_pid(std::to_string(Ostra::currentProcessId()))
    {
    }
    ~PulseLatency() override
    {
        // The poll thread is stopped and joined before the loop is stopped, so poll() is never
        // waiting on a loop that has gone. A poll that is asleep ends within one PollInterval.
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    // Waits until the context is READY or has failed. The state callback signals the loop on every
    // state change, and that wakes the wait below. On failure it returns false and leaves freeing
    // whatever it made to the destructor.
    bool connect()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return false;
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Plexa64 latency");
        if (!m_context)
            return false;
        pa_context_set_state_callback(
            m_context,
            [](pa_context*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            m_loop);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // The lock is taken before the loop starts, so the state callback cannot signal before
        // this thread waits. pa_threaded_mainloop_wait releases the lock while it sleeps.
        pa_threaded_mainloop_lock(m_loop);
        const bool started = pa_threaded_mainloop_start(m_loop) >= 0;
        pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
        while (started) {
            state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
                break;
            pa_threaded_mainloop_wait(m_loop);
        }
        pa_threaded_mainloop_unlock(m_loop);
        // If the loop never started, state is still UNCONNECTED, so the call reports failure just
        // as for a context that went bad.
        if (state != PA_CONTEXT_READY)
            return false;
        m_thread = std::thread([this] { poll(); });
        return true;
    }

    bool latest(Report& report) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        report = m_report;
        return m_valid;
    }

private:
    // Filled by onStream on the loop's thread while poll() waits under the loop lock, for a single
    // list request.
    struct Pass
    {
        PulseLatency* self;
        int streams = 0;
        double queuedMs = 0;
        bool done = false;
    };

    // Called once for each playback stream on the server, then once more with eol set after the
    // last one.
    static void onStream(pa_context*, const pa_sink_input_info* info, int eol, void* data)
    {
        auto* pass = static_cast<Pass*>(data);
        if (eol) {
            pass->done = true;
            pa_threaded_mainloop_signal(pass->self->m_loop, 0);
            return;
        }
        const char* pid = pa_proplist_gets(info->proplist, "application.process.id");
        // Only uncorked streams whose process-id property equals this process count. If several
        // match, queuedMs holds the last one, and streams above 1 makes poll() mark the report
        // invalid.
        if (!pid || pass->self->m_pid != pid || info->corked)
            return;
        ++pass->streams;
        // Both values are microseconds: the stream's buffer in the server plus the sink's latency.
        // For example, 40000 + 25000 gives 65 ms.
        pass->queuedMs = static_cast<double>(info->buffer_usec + info->sink_usec) / 1000.0;
    }

    void poll()
    {
        while (!m_quit) {
            // The handed-over amount is read both before and after the question, so a report is
            // kept only when nothing was handed over in between.
            const double handedBefore = m_handedMs();
            Pass pass{this};
            pa_threaded_mainloop_lock(m_loop);
            // The report is stamped at the midpoint of asking and answering: asked at 1000 ms and
            // answered at 1004 ms gives atMs 1002.
            const double askedMs = steadyNowMs();
            pa_operation* operation =
                pa_context_get_sink_input_info_list(m_context, &PulseLatency::onStream, &pass);
            // Waits until the end-of-list callback has run, or until the operation stops running
            // because it was cancelled or the connection dropped.
            while (operation && !pass.done &&
                   pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
                pa_threaded_mainloop_wait(m_loop);
            if (operation)
                pa_operation_unref(operation);
            pa_threaded_mainloop_unlock(m_loop);
            const double answeredMs = steadyNowMs();
            const double handedAfter = m_handedMs();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // If sound was handed over during the question, neither m_valid nor the earlier
                // report changes.
                if (!pass.done || pass.streams != 1) {
                    m_valid = false;
                } else if (handedAfter == handedBefore) {
                    // (Sound handed over while the question was out would make it ambiguous.)
                    m_report = {pass.queuedMs, (askedMs + answeredMs) / 2, handedAfter};
                    m_valid = true;
                }
            }
            // A null operation means the request could not be made. pass.done stayed false, so
            // m_valid is now false and stays false for good once this thread ends.
            if (!operation)
                return; // the connection is gone
            std::this_thread::sleep_for(PollInterval);
        }
    }

    std::function<double()> m_handedMs;
    std::string m_pid;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    mutable std::mutex m_mutex;
    Report m_report;
    bool m_valid = false;
};

} // namespace

// Null when the loop or context cannot be made, or the context never reaches READY; callers then
// have no server latency.
std::unique_ptr<SoundServerLatency> SoundServerLatency::start(std::function<double()> handedMs)
{
    auto latency = std::make_unique<PulseLatency>(std::move(handedMs));
    if (!latency->connect())
        return nullptr;
    return latency;
}
