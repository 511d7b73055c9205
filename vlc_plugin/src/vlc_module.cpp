// The VLC 3 interface module: follows the playlist's current input and publishes its playback
// state for Rivelle. Beside it an audio filter, which the interface puts into VLC's chain, tells
// how late the sound output plays (sound_lag.h). VLC calls in from its own threads; every entry
// point catches everything, since no exception may unwind into VLC.
#include "input_follower.h"
#include "input_state.h"
#include "media_publisher.h"
#include "rivelle_launcher.h"
#include "sound_lag.h"

#include "arvenko_version.h"
#include "ostra/clock.h"
#include "ostra/log.h"
#include "ostra/process_info.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <vlc_aout.h>
#include <vlc_common.h>
#include <vlc_filter.h>
#include <vlc_input.h>
#include <vlc_input_item.h>
#include <vlc_interface.h>
#include <vlc_playlist.h>
#include <vlc_plugin.h>

struct intf_sys_t
{
    playlist_t* playlist = nullptr;
    std::unique_ptr<MediaPublisher> publisher;
    std::unique_ptr<VlcInputFollower> follower; // over publisher

    // Orders changes of the followed input (the playlist thread and Open/Close).
    std::mutex inputMutex;
    input_thread_t* input = nullptr; // held while followed
    // The followed input's item, alive as long as the input is held; item changes of any other
    // item (a queued file being preparsed, say) must not reach the record.
    std::atomic<input_item_t*> item{nullptr};

    // Hands the sound output's lag to the follower between VLC's times (lagWatch below).
    std::thread lagThread;
    std::mutex lagMutex;
    std::condition_variable lagWake;
    bool lagStop = false;
    bool lagPoke = false; // the buffers are full: a start after a seek is awaited
};

namespace {

constexpr const char* kLogName = "Rivelle_VLC_Plugin";
constexpr int kLogLevelDebug = 3;
// The audio filter's name in VLC's "audio-filter" list.
constexpr const char* kTapName = "rivelle_tap";

// Shared by the filter (VLC's output thread) and the interface within this module.
SoundLagMeter& soundLag()
{
    static SoundLagMeter meter;
    return meter;
}

void freeText(char* text)
{
    std::free(text);
}

void takeItem(intf_sys_t& sys, input_item_t* item)
{
    char* name = input_item_GetName(item);
    char* uri = input_item_GetURI(item);
    sys.publisher->setItem(input_item_GetDuration(item), name, uri);
    freeText(name);
    freeText(uri);
}

InputEnd inputEnd(input_thread_t* input)
{
    return {var_GetInteger(input, "time"), var_GetInteger(input, "length")};
}

void publishInputState(intf_sys_t& sys, input_thread_t* input)
{
    vlc_value_t value;
    const bool readOk = var_GetChecked(input, "state", VLC_VAR_INTEGER, &value) == VLC_SUCCESS;
    const std::int64_t vlcState = readOk ? value.i_int : 0;
    InputEnd end;
    if (readOk && vlcState == static_cast<std::int64_t>(VlcInputState::End)) {
        end = inputEnd(input);
        Ostra::logDebug("Input ended at %lld of %lld us", static_cast<long long>(end.timeUs),
                        static_cast<long long>(end.lengthUs));
    }
    sys.follower->onState(readOk, vlcState, end, Ostra::now(true));
}

void publishRate(intf_sys_t& sys, input_thread_t* input)
{
    vlc_value_t value;
    const bool readOk = var_GetChecked(input, "rate", VLC_VAR_FLOAT, &value) == VLC_SUCCESS;
    sys.publisher->publishRate(readOk ? value.f_float : 0.0f);
}

void publishTime(intf_sys_t& sys, input_thread_t* input)
{
    vlc_value_t value;
    const bool readOk = var_GetChecked(input, "time", VLC_VAR_INTEGER, &value) == VLC_SUCCESS;
    sys.follower->onTime(readOk ? value.i_int : 0, Ostra::now(true));
}

void takeCache(intf_sys_t& sys, input_thread_t* input)
{
    vlc_value_t value;
    if (var_GetChecked(input, "cache", VLC_VAR_FLOAT, &value) == VLC_SUCCESS)
        sys.follower->onCache(value.f_float, Ostra::now(true));
}

// The sound's delay and whether there is a sound at all ("audio-es" is -1 without one).
void takeSound(intf_sys_t& sys, input_thread_t* input)
{
    vlc_value_t value;
    if (var_GetChecked(input, "audio-delay", VLC_VAR_INTEGER, &value) == VLC_SUCCESS)
        sys.follower->onAudioDelay(value.i_int);
    if (var_GetChecked(input, "audio-es", VLC_VAR_INTEGER, &value) == VLC_SUCCESS)
        sys.follower->onSound(value.i_int >= 0);
}

// After a seek the output's new lag is known only once its sound plays, a few blocks in; VLC's
// next time may be 250 ms away, and the seat would lead or trail the sound until then. The
// sound's start after a seek is handed over as it comes, at the date it was due.
void lagWatch(intf_sys_t& sys)
{
    constexpr std::uint64_t kPollIntervalUs = 20000;
    std::unique_lock<std::mutex> lock(sys.lagMutex);
    std::uint64_t waitUs = kPollIntervalUs;
    for (;;) {
        sys.lagWake.wait_for(lock, std::chrono::microseconds(waitUs),
                             [&] { return sys.lagStop || sys.lagPoke; });
        if (sys.lagStop)
            return;
        sys.lagPoke = false;
        waitUs = kPollIntervalUs;
        try {
            const std::int64_t vlcNowUs = mdate();
            const std::uint64_t nowUs = Ostra::now(true);
            std::optional<std::int64_t> dueUs = soundLag().firstBlockDueUs();
            if (dueUs)
                *dueUs += std::int64_t(nowUs) - vlcNowUs; // VLC's dates to the local clock
            if (const auto askAtUs = sys.follower->onSoundStart(dueUs, nowUs))
                waitUs = std::clamp<std::uint64_t>(*askAtUs - std::min(*askAtUs, nowUs), 100,
                                                   kPollIntervalUs);
            sys.follower->onSoundLag(soundLag().lagUs(vlcNowUs), nowUs);
        } catch (...) {
        }
    }
}

void pokeLagWatch(intf_sys_t& sys)
{
    {
        std::lock_guard<std::mutex> lock(sys.lagMutex);
        sys.lagPoke = true;
    }
    sys.lagWake.notify_all();
}

void stopLagWatch(intf_sys_t& sys)
{
    if (!sys.lagThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(sys.lagMutex);
        sys.lagStop = true;
    }
    sys.lagWake.notify_all();
    sys.lagThread.join();
}

int OnInputEvent(vlc_object_t* object, const char*, vlc_value_t, vlc_value_t event, void* data)
{
    try {
        intf_sys_t& sys = *static_cast<intf_sys_t*>(data);
        input_thread_t* input = reinterpret_cast<input_thread_t*>(object);
        switch (event.i_int) {
        case INPUT_EVENT_STATE:
            publishInputState(sys, input);
            break;
        case INPUT_EVENT_DEAD:
            // Released when the playlist moves on ("input-current"); a callback cannot remove
            // itself.
            Ostra::logDebug("OnDead");
            break;
        case INPUT_EVENT_RATE:
            Ostra::logDebug("OnRateChanged");
            publishRate(sys, input);
            break;
        case INPUT_EVENT_POSITION:
            publishTime(sys, input);
            break;
        case INPUT_EVENT_LENGTH:
            sys.publisher->publishDuration(var_GetInteger(input, "length"));
            break;
        case INPUT_EVENT_CACHE:
            takeCache(sys, input);
            pokeLagWatch(sys);
            break;
        case INPUT_EVENT_ES:
        case INPUT_EVENT_AUDIO_DELAY:
            takeSound(sys, input);
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return VLC_SUCCESS;
}

int OnItemChange(vlc_object_t*, const char*, vlc_value_t, vlc_value_t current, void* data)
{
    try {
        intf_sys_t& sys = *static_cast<intf_sys_t*>(data);
        input_item_t* item = static_cast<input_item_t*>(current.p_address);
        if (item && item == sys.item.load())
            takeItem(sys, item);
    } catch (...) {
    }
    return VLC_SUCCESS;
}

// Follows next instead of the current input (null: none). Takes its own reference.
void follow(intf_sys_t& sys, input_thread_t* next)
{
    std::lock_guard<std::mutex> lock(sys.inputMutex);
    if (next == sys.input)
        return;
    if (sys.input) {
        Ostra::logDebug("Remove input callbacks");
        var_DelCallback(sys.input, "intf-event", OnInputEvent, &sys);
        sys.item = nullptr;
        vlc_object_release(sys.input);
        sys.input = nullptr;
        Ostra::logDebug("Input callbacks has been removed");
    }
    if (!next)
        return;
    // An input that already runs (VLC started playing before the interface opened) has filled
    // its buffers and sends no further state event until something changes.
    const std::int64_t vlcState = var_GetInteger(next, "state");
    sys.follower->onInput(vlcState == static_cast<std::int64_t>(VlcInputState::Playing) ||
                          vlcState == static_cast<std::int64_t>(VlcInputState::Pause));
    sys.input = static_cast<input_thread_t*>(vlc_object_hold(next));
    input_item_t* item = input_GetItem(next);
    sys.item = item;
    if (item)
        takeItem(sys, item);
    Ostra::logDebug("Register input callbacks");
    var_AddCallback(next, "intf-event", OnInputEvent, &sys);
    // Publish where an input that is under way stands now.
    if (vlcState != static_cast<std::int64_t>(VlcInputState::Init)) {
        takeSound(sys, next);
        publishRate(sys, next);
        publishTime(sys, next);
        publishInputState(sys, next);
    }
}

int OnInputCurrent(vlc_object_t*, const char*, vlc_value_t, vlc_value_t current, void* data)
{
    try {
        follow(*static_cast<intf_sys_t*>(data), static_cast<input_thread_t*>(current.p_address));
    } catch (...) {
    }
    return VLC_SUCCESS;
}

int Open(vlc_object_t* object)
{
    intf_thread_t* intf = reinterpret_cast<intf_thread_t*>(object);
    try {
        Ostra::createLog(kLogName).setLevel(kLogLevelDebug);
        Ostra::logDebug("Open (version %s)", ARVENKO_VERSION_TEXT);
        auto sys = std::make_unique<intf_sys_t>();
        sys->playlist = pl_Get(intf);
        sys->publisher =
            std::make_unique<MediaPublisher>(kMediaDataBlockName, Ostra::currentProcessId());
        sys->follower = std::make_unique<VlcInputFollower>(*sys->publisher);
        sys->publisher->announce();
        intf_sys_t& started = *sys;
        sys->lagThread = std::thread([&started] { lagWatch(started); });

        intf->p_sys = sys.release();
    } catch (...) {
        Ostra::logError("Open failed");
        return VLC_EGENERIC;
    }
    // From here on VLC owns the state through p_sys and Close frees it.
    intf_sys_t& sys = *intf->p_sys;
    var_AddCallback(sys.playlist, "item-change", OnItemChange, &sys);
    var_AddCallback(sys.playlist, "input-current", OnInputCurrent, &sys);
    // Every output VLC sets up from now on plays through the filter, beside the user's own
    // (VLC adds the name once and rebuilds a running output's chain).
    playlist_EnableAudioFilter(sys.playlist, kTapName, true);
    // An input started before the callback was in place is picked up here.
    if (input_thread_t* input = playlist_CurrentInput(sys.playlist)) {
        try {
            follow(sys, input);
        } catch (...) {
        }
        vlc_object_release(input);
    }
    try {
        launchRivelle();
    } catch (...) {
    }
    return VLC_SUCCESS;
}

void Close(vlc_object_t* object)
{
    intf_thread_t* intf = reinterpret_cast<intf_thread_t*>(object);
    std::unique_ptr<intf_sys_t> sys(intf->p_sys);
    intf->p_sys = nullptr;
    try {
        Ostra::logDebug("Close");
        stopLagWatch(*sys);
        // Rivelle hears of the end before any callback is removed.
        sys->publisher->close();
        Ostra::logDebug("Remove playlist callbacks");
        var_DelCallback(sys->playlist, "input-current", OnInputCurrent, sys.get());
        var_DelCallback(sys->playlist, "item-change", OnItemChange, sys.get());
        playlist_EnableAudioFilter(sys->playlist, kTapName, false);
        follow(*sys, nullptr);
        Ostra::logDebug("Clean up");
        sys.reset();
        Ostra::destroyLog();
    } catch (...) {
    }
}

// Each block on its way to the output: VLC calls the chain under the output's lock with its
// stream started, so the output's delay may be asked here (and only here).
block_t* TapBlock(filter_t* filter, block_t* block)
{
    try {
        audio_output_t* aout = reinterpret_cast<audio_output_t*>(filter->obj.parent);
        soundLag().onWritten(block->i_pts);
        vlc_tick_t delayUs = 0;
        if (aout->time_get && aout->time_get(aout, &delayUs) == 0)
            soundLag().onBlock(block->i_pts, mdate(), delayUs);
    } catch (...) {
    }
    return block;
}

void TapFlush(filter_t*)
{
    try {
        soundLag().reset();
    } catch (...) {
    }
}

int OpenTap(vlc_object_t* object)
{
    filter_t* filter = reinterpret_cast<filter_t*>(object);
    // Only an output's own chain has the output for a parent; a chain elsewhere (a transcode)
    // has no sound to measure.
    const vlc_object_t* parent = filter->obj.parent;
    if (!parent || !parent->obj.object_type ||
        std::strcmp(parent->obj.object_type, "audio output") != 0 ||
        !AOUT_FMT_LINEAR(&filter->fmt_in.audio))
        return VLC_EGENERIC;
    // Every block passes as it came.
    filter->fmt_out.audio = filter->fmt_in.audio;
    filter->fmt_out.i_codec = filter->fmt_in.i_codec;
    filter->pf_audio_filter = TapBlock;
    filter->pf_flush = TapFlush;
    TapFlush(filter);
    return VLC_SUCCESS;
}

void CloseTap(vlc_object_t* object)
{
    TapFlush(reinterpret_cast<filter_t*>(object));
}

} // namespace

vlc_module_begin() set_shortname("Rivelle") set_description("Arvenko Rivelle VLC Plug-in")
    set_capability("interface", 0) set_category(CAT_INTERFACE)
        set_subcategory(SUBCAT_INTERFACE_CONTROL) set_callbacks(Open, Close) add_submodule()
            set_shortname("Rivelle tap")
                set_description("Arvenko Rivelle: the sound output's lag behind VLC's clock")
                    add_shortcut(kTapName) set_capability("audio filter", 0) set_category(CAT_AUDIO)
                        set_subcategory(SUBCAT_AUDIO_AFILTER) set_callbacks(OpenTap, CloseTap)
                            vlc_module_end()
