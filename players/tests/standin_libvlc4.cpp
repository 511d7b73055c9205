// Stands in for an installed libvlc 4 (4.0 development series) where VLC 4 cannot be installed:
// the functions Strand4_64 resolves, with libvlc 4's signatures. A player plays a clock over the
// length its MP4 file states instead of decoding; with OpenGL output callbacks set, a rendering
// thread of its own drives them as libvlc does (update output, make current, draw, done, swap)
// and draws four coloured quadrants (standin_libvlc4.h).
// As libvlc does, it renders at the size the host reports through the window callback's
// report_size_change, the picture keeping its shape letterboxed in black inside; a host that
// reports no size gets frames of the picture's own size.
//   STANDIN_VERSION            what libvlc_get_version answers
//   STANDIN_WITHOUT_SNAPSHOT   leaves libvlc_video_take_snapshot out (a required function)
//   STANDIN_WITHOUT_SET_PAUSE  leaves libvlc_media_player_set_pause out (an optional one)
#include "standin_libvlc4.h"
#include "libvlc4.h"
#include "mp4_length.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Gives every libvlc entry point C linkage and default visibility, so the module's dlsym lookups
// find them by their plain names whatever the build's default visibility is.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;
// Each render iteration waits up to this long, so frames come at most about 25 a second; a stop
// request cuts the wait short through `wake`.
constexpr auto FrameInterval = std::chrono::milliseconds(40);
// libvlc_media_new_path reads at most this much (64 MiB). A file of this size or more gets no
// length, so play fails on it.
constexpr std::size_t MaxReadBytes = 64u << 20; // the test clips are far smaller

// Frames swapped through output callbacks by all players together; read by
// standin_frames_rendered.
std::atomic<std::uint64_t> g_framesRendered{0};
// The picture size shared by all players. Each render iteration reads it again, so a change shows
// from the next frame. It is also the frame size when the host reports no window size.
std::atomic<unsigned> g_frameWidth{320};
std::atomic<unsigned> g_frameHeight{240};
// The last drawable given to libvlc_media_player_set_xwindow by any player; 0 until one is given.
std::atomic<std::uint32_t> g_lastXWindow{0};
// How many places the quadrant colours are rotated; read on each frame.
std::atomic<unsigned> g_patternShift{0};

// The OpenGL entry points the drawing needs, from the host's getProcAddress.
struct GlFunctions
{
    using Viewport = void (*)(int, int, int, int);
    using Toggle = void (*)(unsigned);
    using Scissor = void (*)(int, int, int, int);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    // fill and drawPattern call these without checking, so they may be used only after load
    // returned true.
    Viewport viewport = nullptr;
    Toggle enable = nullptr;
    Toggle disable = nullptr;
    Scissor scissor = nullptr;
    ClearColor clearColor = nullptr;
    Clear clear = nullptr;

    // Looks up all six functions through the host's callback and its opaque. The result is true
    // only when every lookup returned non-null. render calls this only while the host's context is
    // current.
    bool load(libvlc_video_getProcAddress_cb get, void* opaque)
    {
        viewport = reinterpret_cast<Viewport>(get(opaque, "glViewport"));
        enable = reinterpret_cast<Toggle>(get(opaque, "glEnable"));
        disable = reinterpret_cast<Toggle>(get(opaque, "glDisable"));
        scissor = reinterpret_cast<Scissor>(get(opaque, "glScissor"));
        clearColor = reinterpret_cast<ClearColor>(get(opaque, "glClearColor"));
        clear = reinterpret_cast<Clear>(get(opaque, "glClear"));
        return viewport && enable && disable && scissor && clearColor && clear;
    }

    // Paints one 0xRRGGBB rectangle. drawPattern turns the scissor test on first, so glClear
    // touches only the scissor box. For example, 0x00FF00 becomes the clear colour (0, 1, 0, 1).
    void fill(int x, int y, int width, int height, std::uint32_t rgb) const
    {
        scissor(x, y, width, height);
        clearColor(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
        clear(0x4000); // GL_COLOR_BUFFER_BIT
    }

    // The picture (pictureWidth x pictureHeight) as large as a width x height output allows,
    // centred between black bars. OpenGL counts rows from the bottom: the picture's top row is
    // the framebuffer's last.
    void drawPattern(int width, int height, int pictureWidth, int pictureHeight,
                     unsigned shift) const
    {
        // Starts from the whole output. A picture with a zero or negative side keeps that, so it
        // fills the output with no bars.
        int shownWidth = width;
        int shownHeight = height;
        // Cross-multiplying in 64 bits compares the aspect ratios without overflow. A relatively
        // wider output keeps full height, and the width is rounded to nearest. Example: 64x48 in
        // 480x200 gives 480*48 > 200*64, so shownWidth = (12800 + 24) / 48 = 267 and x = (480 -
        // 267) / 2 = 106.
        if (pictureWidth <= 0 || pictureHeight <= 0)
            ; // no shape to keep
        else if (static_cast<long long>(width) * pictureHeight >
                 static_cast<long long>(height) * pictureWidth)
            shownWidth = static_cast<int>(
                (static_cast<long long>(height) * pictureWidth + pictureHeight / 2) /
                pictureHeight);
        else
            shownHeight = static_cast<int>(
                (static_cast<long long>(width) * pictureHeight + pictureWidth / 2) / pictureWidth);
        // Integer division floors, so with an odd leftover the extra pixel goes to the right bar
        // and the top bar.
        const int x = (width - shownWidth) / 2;
        const int y = (height - shownHeight) / 2;
        // Left and bottom quadrants get the floored half and the others get the rest, so the four
        // rectangles tile the picture exactly even at odd sizes.
        const int left = shownWidth / 2;
        const int bottom = shownHeight / 2;
        // Quadrant 0 is top left through 3 bottom right, as in QuadrantRgb. The shift rotates
        // which colour each quadrant shows, modulo 4.
        const auto colour = [shift](unsigned quadrant) {
            return standin::QuadrantRgb[(quadrant + shift) % 4];
        };
        // The first fill covers the whole output and blacks the bars. The scissor test must be on
        // before any fill, or each glClear would clear everything. It is turned off afterwards so
        // later drawing in the context is not clipped to the last quadrant.
        viewport(0, 0, width, height);
        enable(0x0C11); // GL_SCISSOR_TEST
        fill(0, 0, width, height, 0x000000);
        // OpenGL row 0 is the bottom, so the top quadrants start at y + bottom.
        fill(x, y + bottom, left, shownHeight - bottom, colour(0));
        fill(x + left, y + bottom, shownWidth - left, shownHeight - bottom, colour(1));
        fill(x, y, left, bottom, colour(2));
        fill(x + left, y, shownWidth - left, bottom, colour(3));
        disable(0x0C11);
    }
};

// The host's callbacks as accepted by libvlc_video_set_output_callbacks. Every one but setWindow
// is checked non-null there, which is why render calls them unchecked.
struct OutputCallbacks
{
    libvlc_video_output_setup_cb setup = nullptr;
    libvlc_video_output_cleanup_cb cleanup = nullptr;
    libvlc_video_output_set_window_cb setWindow = nullptr; // may be null
    libvlc_video_update_output_cb updateOutput = nullptr;
    libvlc_video_swap_cb swap = nullptr;
    libvlc_video_makeCurrent_cb makeCurrent = nullptr;
    libvlc_video_getProcAddress_cb getProcAddress = nullptr;
    void* opaque = nullptr;
};

} // namespace

// Holds no state; no player refers to it.
struct libvlc_instance_t
{
};

// Shared by its creator and each player made from it. It is freed when libvlc_media_release drops
// `references` to zero.
struct libvlc_media_t
{
    std::string path;
    std::int64_t lengthMs = -1; // -1: not a movie the stand-in can read
    std::atomic<int> references{1};
};

// While Playing, the position is baseMs plus the time elapsed since `since`. `mutex` guards the
// fields after it and is shared by API calls, the renderer thread and the host's
// report_size_change. `wake` ends the renderer's frame wait early.
struct libvlc_media_player_t
{
    libvlc_media_t* media = nullptr;
    std::mutex mutex;
    std::condition_variable wake;
    libvlc_state_t state = libvlc_NothingSpecial;
    std::int64_t baseMs = 0; // position at `since` (the clock runs from there while playing)
    Clock::time_point since;
    int volume = 100;
    OutputCallbacks output;
    // Set once callbacks are accepted; play starts a renderer only when this is set.
    bool hasOutput = false;
    std::thread renderer;
    // Set by stop_async and stopRenderer to end the renderer. play clears it before starting a new
    // thread.
    bool stopRendering = false;
    // False from each play until a frame is swapped, so a player that pauses or ends at once still
    // shows one frame before the renderer goes idle.
    bool renderedSincePlay = false;
    unsigned windowWidth = 0; // what the host last reported (0: nothing)
    unsigned windowHeight = 0;

    // With `mutex` held: the clock's position, ending the media at its length.
    std::int64_t positionMs()
    {
        if (state != libvlc_Playing)
            return baseMs;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
        const std::int64_t position = baseMs + elapsed;
        // Reaching the length switches the state to Ended and pins baseMs to the length. Callers
        // use this for that side effect as well as for the value. Example: baseMs 1000, 2500 ms
        // elapsed and length 3000 give 3500 ≥ 3000, so the player is Ended at 3000.
        if (position >= media->lengthMs) {
            baseMs = media->lengthMs;
            state = libvlc_Ended;
            return baseMs;
        }
        return position;
    }

    void render();
    // Sets the flag and wakes the renderer, then joins any thread with the lock released. render
    // takes the same mutex every frame, so joining while holding it could block for ever. The lock
    // is held again on return, but other threads may have run in between.
    void stopRenderer(std::unique_lock<std::mutex>& lock)
    {
        stopRendering = true;
        wake.notify_all();
        if (!renderer.joinable())
            return;
        lock.unlock();
        renderer.join();
        lock.lock();
    }
};

namespace {

// The host's report_size_change: the next frames are rendered at this size.
void reportSizeChange(void* reportOpaque, unsigned width, unsigned height)
{
    // reportOpaque is the player, since render passes `this` to setWindow. The renderer reads the
    // size under the same mutex.
    auto* player = static_cast<libvlc_media_player_t*>(reportOpaque);
    std::lock_guard<std::mutex> lock(player->mutex);
    player->windowWidth = width;
    player->windowHeight = height;
}

} // namespace

// Runs on the renderer thread. It calls setup once, draws a frame every FrameInterval until told
// to stop, then detaches the window and calls cleanup. A failed setup ends the thread with no
// cleanup.
void libvlc_media_player_t::render()
{
    // setup may replace the opaque, and every later callback gets the value it leaves.
    void* opaque = output.opaque;
    libvlc_video_setup_device_cfg_t setupConfig{};
    libvlc_video_setup_device_info_t setupInfo{};
    if (!output.setup(&opaque, &setupConfig, &setupInfo))
        return;
    {
        // Drops any size reported to an earlier renderer, so frames use the picture size until
        // this host reports a size.
        std::lock_guard<std::mutex> lock(mutex);
        windowWidth = 0;
        windowHeight = 0;
    }
    // setWindow is optional. When given, it receives reportSizeChange with this player as
    // report_opaque and null for the other three callbacks.
    if (output.setWindow)
        output.setWindow(opaque, reportSizeChange, nullptr, nullptr, nullptr, this);
    GlFunctions gl;
    bool glLoaded = false;
    // 0 x 0 until the first updateOutput succeeds, so the first frame asks for an output unless
    // the wanted size is itself 0 x 0.
    unsigned width = 0;
    unsigned height = 0;
    for (;;) {
        unsigned wantedWidth = 0;
        unsigned wantedHeight = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate also catches a stop that was set before the wait began.
            wake.wait_for(lock, FrameInterval, [this] { return stopRendering; });
            if (stopRendering)
                break;
            // Paused, stopped or ended: the last frame stays.
            positionMs();
            if (state != libvlc_Playing && renderedSincePlay)
                continue;
            wantedWidth = windowWidth;
            wantedHeight = windowHeight;
        }
        const unsigned pictureWidth = g_frameWidth.load();
        const unsigned pictureHeight = g_frameHeight.load();
        if (wantedWidth == 0 || wantedHeight == 0) {
            wantedWidth = pictureWidth;
            wantedHeight = pictureHeight;
        }
        // updateOutput runs only on a size change. If it fails, width and height keep their old
        // values and the next frame asks again.
        if (wantedWidth != width || wantedHeight != height) {
            const libvlc_video_render_cfg_t renderConfig{wantedWidth,
                                                         wantedHeight,
                                                         8,
                                                         false,
                                                         libvlc_video_colorspace_BT709,
                                                         libvlc_video_primaries_BT709,
                                                         libvlc_video_transfer_func_BT709,
                                                         nullptr};
            libvlc_video_output_cfg_t outputConfig{};
            if (!output.updateOutput(opaque, &renderConfig, &outputConfig))
                continue;
            width = wantedWidth;
            height = wantedHeight;
        }
        if (!output.makeCurrent(opaque, true))
            continue; // no context yet: try again with the next frame
        // Functions are looked up once, while the context is current. After a failed lookup, each
        // later frame tries again, and nothing is drawn or swapped meanwhile.
        if (!glLoaded)
            glLoaded = gl.load(output.getProcAddress, opaque);
        if (glLoaded)
            gl.drawPattern(static_cast<int>(width), static_cast<int>(height),
                           static_cast<int>(pictureWidth), static_cast<int>(pictureHeight),
                           g_patternShift.load());
        // The context is released on every path after a successful makeCurrent, before any swap.
        output.makeCurrent(opaque, false);
        if (!glLoaded)
            continue;
        // Only a frame that was drawn is swapped and counted.
        output.swap(opaque);
        g_framesRendered.fetch_add(1);
        // The mark is set under the mutex read by the wait at the loop's top. The lock is released
        // as the iteration ends.
        std::lock_guard<std::mutex> lock(mutex);
        renderedSincePlay = true;
    }
    // The host is told to drop reportSizeChange before cleanup, so it stops reporting into a
    // player that may be released.
    if (output.setWindow)
        output.setWindow(opaque, nullptr, nullptr, nullptr, nullptr, nullptr);
    output.cleanup(opaque);
}

// Building with STANDIN_VERSION lets fixture copies show other version strings to the module.
STANDIN_EXPORT const char* libvlc_get_version(void)
{
#ifdef STANDIN_VERSION
    return STANDIN_VERSION;
#else
    return "4.0.0-dev Fixture";
#endif
}

STANDIN_EXPORT libvlc_instance_t* libvlc_new(int, const char* const*)
{
    return new libvlc_instance_t;
}

STANDIN_EXPORT void libvlc_release(libvlc_instance_t* instance)
{
    delete instance;
}

// Returns null only for a null path. A file that cannot be opened yields no bytes, and its length
// is then whatever mp4LengthMs gives for an empty buffer.
STANDIN_EXPORT libvlc_media_t* libvlc_media_new_path(libvlc_instance_t*, const char* path)
{
    if (!path)
        return nullptr;
    auto* media = new libvlc_media_t;
    media->path = path;
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4096);
    char chunk[4096];
    // The loop can overshoot the cap by up to one chunk; only the size check below decides. The
    // last read keeps its partial gcount before the stream turns false.
    while (file && bytes.size() < MaxReadBytes) {
        file.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    }
    if (bytes.size() < MaxReadBytes)
        media->lengthMs = mp4LengthMs(bytes.data(), bytes.size());
    return media;
}

STANDIN_EXPORT void libvlc_media_release(libvlc_media_t* media)
{
    if (media && media->references.fetch_sub(1) == 1)
        delete media;
}

// Each player holds its own reference to the media.
STANDIN_EXPORT libvlc_media_player_t* libvlc_media_player_new_from_media(libvlc_media_t* media)
{
    if (!media)
        return nullptr;
    media->references.fetch_add(1);
    auto* player = new libvlc_media_player_t;
    player->media = media;
    return player;
}

// Joins the renderer before releasing the media and freeing the player, because the renderer uses
// both.
STANDIN_EXPORT void libvlc_media_player_release(libvlc_media_player_t* player)
{
    if (!player)
        return;
    {
        std::unique_lock<std::mutex> lock(player->mutex);
        player->stopRenderer(lock);
    }
    libvlc_media_release(player->media);
    delete player;
}

// Refreshes the clock first, so an ended player is seen as Ended and starts over from 0.
// Unreadable media sets Error and fails. From Paused, playback resumes at baseMs, and playing an
// already Playing player changes nothing.
STANDIN_EXPORT int libvlc_media_player_play(libvlc_media_player_t* player)
{
    std::unique_lock<std::mutex> lock(player->mutex);
    player->positionMs();
    if (player->media->lengthMs < 0) {
        player->state = libvlc_Error;
        return -1;
    }
    if (player->state == libvlc_Playing)
        return 0;
    if (player->state == libvlc_Ended || player->state == libvlc_Stopped)
        player->baseMs = 0;
    player->state = libvlc_Playing;
    player->since = Clock::now();
    player->renderedSincePlay = false;
    // A renderer starts only when output callbacks are set, and only if none exists or the
    // existing one was told to stop. A running renderer is kept and sees Playing on its next
    // frame.
    if (player->hasOutput && (!player->renderer.joinable() || player->stopRendering)) {
        player->stopRenderer(lock); // a renderer told to stop has ended or is about to
        player->stopRendering = false;
        player->renderer = std::thread([player] { player->render(); });
    }
    return 0;
}

#ifndef STANDIN_WITHOUT_SET_PAUSE
// Pausing saves the position as baseMs, and resuming restarts `since` from now. Pausing when not
// Playing, or resuming when not Paused, does nothing.
STANDIN_EXPORT void libvlc_media_player_set_pause(libvlc_media_player_t* player, int doPause)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    const std::int64_t position = player->positionMs();
    if (doPause && player->state == libvlc_Playing) {
        player->baseMs = position;
        player->state = libvlc_Paused;
    } else if (!doPause && player->state == libvlc_Paused) {
        player->since = Clock::now();
        player->state = libvlc_Playing;
    }
}
#endif

// Returns without waiting: the renderer is only flagged, and a later play or release joins it.
STANDIN_EXPORT int libvlc_media_player_stop_async(libvlc_media_player_t* player)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    player->state = libvlc_Stopped;
    player->baseMs = 0;
    player->stopRendering = true; // the renderer cleans up and ends on its own
    player->wake.notify_all();
    return 0;
}

// positionMs first, so a player past its length answers as Ended.
STANDIN_EXPORT bool libvlc_media_player_is_playing(libvlc_media_player_t* player)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    player->positionMs();
    return player->state == libvlc_Playing;
}

STANDIN_EXPORT libvlc_state_t libvlc_media_player_get_state(libvlc_media_player_t* player)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    player->positionMs();
    return player->state;
}

// Never passes the media's length.
STANDIN_EXPORT libvlc_time_t libvlc_media_player_get_time(libvlc_media_player_t* player)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    return player->positionMs();
}

// The last argument is ignored. Seeks clamp into 0..length: 5000 on a 3000 ms media gives 3000,
// and a Playing player then ends on the next positionMs. An ended player becomes Paused at the new
// time.
STANDIN_EXPORT int libvlc_media_player_set_time(libvlc_media_player_t* player, libvlc_time_t time,
                                                bool)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    player->positionMs();
    if (player->media->lengthMs < 0)
        return -1;
    player->baseMs = std::clamp<std::int64_t>(time, 0, player->media->lengthMs);
    player->since = Clock::now();
    if (player->state == libvlc_Ended)
        player->state = libvlc_Paused;
    return 0;
}

// Unreadable media, whose length is -1, answers 0. The length never changes after creation, so no
// lock is taken.
STANDIN_EXPORT libvlc_time_t libvlc_media_player_get_length(libvlc_media_player_t* player)
{
    return std::max<std::int64_t>(player->media->lengthMs, 0);
}

STANDIN_EXPORT void libvlc_media_player_set_hwnd(libvlc_media_player_t*, void*) {}

// Only records the drawable for standin_last_xwindow.
STANDIN_EXPORT void libvlc_media_player_set_xwindow(libvlc_media_player_t*, std::uint32_t drawable)
{
    g_lastXWindow.store(drawable);
}

STANDIN_EXPORT int libvlc_audio_get_volume(libvlc_media_player_t* player)
{
    std::lock_guard<std::mutex> lock(player->mutex);
    return player->volume;
}

// Stores any non-negative volume with no upper bound. A negative one fails and keeps the old
// volume.
STANDIN_EXPORT int libvlc_audio_set_volume(libvlc_media_player_t* player, int volume)
{
    if (volume < 0)
        return -1;
    std::lock_guard<std::mutex> lock(player->mutex);
    player->volume = volume;
    return 0;
}

// Accepts only the OpenGL and GLES2 engines, with every callback but setWindow present. The
// metadata and plane callbacks are ignored. This call starts no renderer; play does.
STANDIN_EXPORT bool libvlc_video_set_output_callbacks(
    libvlc_media_player_t* player, libvlc_video_engine_t engine, libvlc_video_output_setup_cb setup,
    libvlc_video_output_cleanup_cb cleanup, libvlc_video_output_set_window_cb setWindow,
    libvlc_video_update_output_cb updateOutput, libvlc_video_swap_cb swap,
    libvlc_video_makeCurrent_cb makeCurrent, libvlc_video_getProcAddress_cb getProcAddress,
    libvlc_video_frameMetadata_cb, libvlc_video_output_select_plane_cb, void* opaque)
{
    if (engine != libvlc_video_engine_opengl && engine != libvlc_video_engine_gles2)
        return false;
    if (!setup || !cleanup || !updateOutput || !swap || !makeCurrent || !getProcAddress)
        return false;
    std::lock_guard<std::mutex> lock(player->mutex);
    player->output = {setup, cleanup,     setWindow,      updateOutput,
                      swap,  makeCurrent, getProcAddress, opaque};
    player->hasOutput = true;
    return true;
}

#ifndef STANDIN_WITHOUT_SNAPSHOT
// Exists only so the module's lookup finds it; it always fails.
STANDIN_EXPORT int libvlc_video_take_snapshot(libvlc_media_player_t*, unsigned, const char*,
                                              unsigned, unsigned)
{
    return -1; // no pictures to save
}
#endif

STANDIN_EXPORT std::uint64_t standin_frames_rendered()
{
    return g_framesRendered.load();
}

// Takes effect at each renderer's next frame. It changes the output size only where the host
// reports no window size.
STANDIN_EXPORT void standin_set_frame_size(unsigned width, unsigned height)
{
    g_frameWidth.store(width);
    g_frameHeight.store(height);
}

STANDIN_EXPORT void standin_set_pattern_shift(unsigned shift)
{
    g_patternShift.store(shift);
}

STANDIN_EXPORT std::uint32_t standin_last_xwindow()
{
    return g_lastXWindow.load();
}
