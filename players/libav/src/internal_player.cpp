/*
 * Drives playback for one loaded file by tying together the media source, its decoder, the frame
 * and audio rings, the sound output, the playback clock and the render modes. Transport calls
 * (play, pause, stop, seeks, loads) take the recursive pipeline lock, check the state under the
 * state lock, then drive rings, clock, audio and decoder in a fixed order before announcing the
 * new state. A clock thread started by the constructor runs a pass about every 5 ms under the same
 * pipeline lock: it notices decoder failure, finishes the latest seek, detects the end and reports
 * the position. Work that needs the widget's OpenGL context (frames, the frame builder, mode
 * objects) goes through the view's run. The destructor stops the clock thread before anything it
 * reads is torn down.
 */
#include "internal_player.h"

#include "frame_pool.h"
#include "media_source.h"
#include "qt_audio_player.h"
#include "sws_video_frame.h"
#include "video_frame_builders.h"

#include <ostra/log.h>

#include <chrono>
#include <new>

namespace {

// Linear search of a short brace list; an empty list gives false.
bool isOneOf(InternalPlayerState state, std::initializer_list<InternalPlayerState> states)
{
    for (InternalPlayerState candidate : states) {
        if (state == candidate)
            return true;
    }
    return false;
}

} // namespace

// The audio player is built before the clock thread starts and is handed both audio rings and the
// clock; m_mode starts as VR or Normal from the flag, and the clock thread runs until the
// destructor sets m_quit.
InternalPlayer::InternalPlayer(IListener* listener, IRenderView* view, AbstractInputHandler* input,
                               bool hardware, bool vr, RenderModeFactory modeFactory)
    : m_listener(listener), m_view(view), m_input(input), m_mode(vr ? VR : Normal),
      m_modeFactory(std::move(modeFactory)), m_hardware(hardware)
{
    m_audio = std::make_unique<QtAudioPlayer>(AudioOutputFormat(), m_rings.readyAudio,
                                              m_rings.freeAudio, &m_clock);
    m_clockThread = std::thread([this] { runClock(); });
}

InternalPlayer::~InternalPlayer()
{
    {
        // Setting m_quit under the wake mutex means the clock thread cannot test its predicate,
        // miss the notify and then sleep a whole pass.
        std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // Joined before anything is reset, since each clock pass reads m_decoder, m_clock and the
    // state.
    m_clockThread.join();
    // The decoder was built on references to the source, rings, audio player and clock, so it goes
    // before the source.
    m_decoder.reset();
    m_source.reset();
    m_audio.reset();
    // The view is detached from its mode before the mode objects are deleted, and frames and
    // builder are freed on the widget's context they were made in.
    m_view->run([this] {
        m_view->setMode(nullptr);
        releaseFrames();
        for (auto& entry : m_modes)
            delete entry.second;
        m_modes.clear();
        m_builder.reset(); // its upload texture belongs to the widget's context
    });
    // Audio buffers are deleted only once the decoder and audio player that passed them around are
    // gone.
    while (AudioBuffer* buffer = m_rings.readyAudio.pop())
        delete buffer;
    while (AudioBuffer* buffer = m_rings.freeAudio.pop())
        delete buffer;
}

// Every frame back into the free ring, then gone (the widget's context is current).
void InternalPlayer::releaseFrames()
{
    {
        // The shown frame goes back to the free ring under its slot lock; if the ring cannot take
        // it, it is deleted directly.
        std::lock_guard<std::mutex> lock(m_currentFrame.mutex);
        if (m_currentFrame.frame && !m_rings.freeVideo.push(m_currentFrame.frame))
            delete m_currentFrame.frame;
        m_currentFrame.frame = nullptr;
    }
    // Ready frames are moved to the free ring first so the loop below deletes every frame in one
    // place.
    m_rings.readyVideo.drainInto(m_rings.freeVideo);
    while (AbstractVideoFrame* frame = m_rings.freeVideo.pop())
        delete frame;
}

InternalPlayerState InternalPlayer::state()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_state;
}

// The state is written under the lock but announced outside it, so a listener that calls state()
// or a transport method does not block on m_stateMutex.
void InternalPlayer::setState(InternalPlayerState state)
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_state = state;
    }
    m_listener->onStateChanged(static_cast<int>(state));
}

// Each pass is meant to last about 5 ms; a decoder failure moves the player to Failed once,
// because the state check stops it being announced again.
void InternalPlayer::runClock()
{
    using SteadyClock = std::chrono::steady_clock;
    while (!m_quit) {
        const auto passStart = SteadyClock::now();
        {
            // Holding the pipeline lock keeps the decoder from being replaced or deleted while
            // this pass uses it.
            std::lock_guard<std::recursive_mutex> lock(m_pipelineMutex);
            if (m_decoder && m_decoder->failed() && state() != InternalPlayerState::Failed) {
                m_clock.pause();
                setState(InternalPlayerState::Failed);
            }
            // Only the completion of the newest seek finishes Seeking; e.g. with seeks 3 and 4
            // requested, completion 3 leaves m_seekCompleted at 3 and the player keeps seeking.
            if (state() == InternalPlayerState::Seeking && m_seekCompleted == m_seekRequested)
                finishSeek();
            // Positions are reported only while the clock runs; reportPosition may also reach the
            // end when the reported time equals the length.
            if (m_clock.isRunning()) {
                if (m_clock.atEnd()) {
                    m_clock.pause();
                    setState(InternalPlayerState::EndReached);
                }
                reportPosition(m_clock.now());
            }
        }
        // The rest of the pass; a finished seek cuts it short.
        std::unique_lock<std::mutex> wakeLock(m_wakeMutex);
        // The deadline counts from the start of the pass, so the time spent above shortens the
        // wait instead of lengthening the period; a seek completion or quit wakes it early.
        m_wake.wait_until(wakeLock, passStart + std::chrono::milliseconds(5),
                          [this] { return m_seekArrived || m_quit; });
        // Cleared after every wait so a completion that has already been handled does not cut the
        // next pass short.
        m_seekArrived = false;
    }
}

// Nothing is reported while Idle, Loading or Failed; the time is clamped to the length, so a clock
// at 60012 with a length of 60000 reports 60000 and reaches the end.
void InternalPlayer::reportPosition(std::int64_t timeMs)
{
    if (isOneOf(state(), {InternalPlayerState::Idle, InternalPlayerState::Loading,
                          InternalPlayerState::Failed}))
        return;
    const std::int64_t reportedMs = std::min(timeMs, length());
    m_listener->onTimeUpdate(reportedMs);
    if (reportedMs == length())
        reachEnd();
}

// Rewinds the pipeline now so the next play starts at once, and leaves the clock (and
// currentTime) at the length until then.
void InternalPlayer::reachEnd()
{
    // Ready data is interrupted and drained before the decoder is rewound to 0 with no completion,
    // so no seek number is used and the player does not enter Seeking.
    m_rings.setInterrupted(true);
    m_rings.drainReady();
    m_clock.pause();
    if (m_decoder) {
        m_decoder->seek(0, nullptr);
        m_decoder->setDecoderOn(false);
    }
    m_audio->pause();
    setState(InternalPlayerState::EndReached);
}

// Accepted from Ready, Paused, EndReached and Stopped; during a seek it only makes Playing the
// state the seek ends in, and other states ignore it.
void InternalPlayer::play()
{
    std::lock_guard<std::recursive_mutex> lock(m_pipelineMutex);
    {
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        if (m_state == InternalPlayerState::Seeking) {
            m_stateAfterSeek = InternalPlayerState::Playing;
            return;
        }
        if (!isOneOf(m_state, {InternalPlayerState::Ready, InternalPlayerState::Paused,
                               InternalPlayerState::EndReached, InternalPlayerState::Stopped}))
            return;
    }
    m_rings.setInterrupted(false);
    // After an end the clock still sits at the length, so clock, decoder and audio are rewound to
    // 0 before playback starts.
    if (m_clock.atEnd()) {
        m_clock.seek(0);
        if (m_decoder)
            m_decoder->seek(0, nullptr);
        m_audio->restart();
    }
    m_clock.start();
    m_audio->play();
    if (m_decoder)
        m_decoder->setDecoderOn(true);
    setState(InternalPlayerState::Playing);
}

// Only Playing can pause; during a seek a target of Playing becomes Paused, and any other target
// is left as it is.
void InternalPlayer::pause()
{
    std::lock_guard<std::recursive_mutex> lock(m_pipelineMutex);
    {
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        if (m_state == InternalPlayerState::Seeking) {
            if (m_stateAfterSeek == InternalPlayerState::Playing)
                m_stateAfterSeek = InternalPlayerState::Paused;
            return;
        }
        if (m_state != InternalPlayerState::Playing)
            return;
    }
    m_rings.setInterrupted(true);
    m_clock.pause();
    m_audio->pause();
    if (m_decoder)
        m_decoder->setDecoderOn(false);
    setState(InternalPlayerState::Paused);
}

void InternalPlayer::stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_pipelineMutex);
    {
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        // A stop during a seek ends it: the rewind below replaces the seek's target.
        const InternalPlayerState settled =
            m_state == InternalPlayerState::Seeking ? m_stateAfterSeek : m_state;
        // Checked against the state a seek would end in, so stopping a seek that started from
        // Ready or Stopped does nothing.
        if (!isOneOf(settled, {InternalPlayerState::Playing, InternalPlayerState::Paused,
                               InternalPlayerState::EndReached}))
            return;
    }
    // Data is interrupted and drained before clock, decoder and audio are rewound, and time 0 is
    // announced before Stopped.
    m_rings.setInterrupted(true);
    m_rings.drainReady();
    m_clock.pause();
    m_clock.seek(0);
    if (m_decoder) {
        m_decoder->seek(0, nullptr);
        m_decoder->setDecoderOn(false);
    }
    m_audio->restart();
    m_listener->onTimeUpdate(0);
    setState(InternalPlayerState::Stopped);
}

void InternalPlayer::setCurrentTime(std::uint64_t timeMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_pipelineMutex);
    // The target is clamped to the length: asking for 90000 ms of a 60000 ms file seeks to 60000.
    const std::int64_t targetMs = static_cast<std::int64_t>(
        std::min<std::uint64_t>(timeMs, static_cast<std::uint64_t>(length())));
    {
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        const bool seeking = m_state == InternalPlayerState::Seeking;
        // A target equal to the clock's time is dropped only outside a seek; during one it is
        // sought again so it replaces a pending target.
        if (!m_decoder ||
            isOneOf(m_state, {InternalPlayerState::Idle, InternalPlayerState::Loading,
                              InternalPlayerState::Failed}) ||
            (!seeking && targetMs == m_clock.now())) {
            Ostra::logDebug("setCurrentTime DROPPED %llu", static_cast<unsigned long long>(timeMs));
            return;
        }
        // Only the first seek of a run records the state to return to; later seeks keep it, so
        // quick seeks end where the first one started.
        if (!seeking) {
            // A seek from the end leaves the player paused at the new position.
            m_stateAfterSeek =
                m_state == InternalPlayerState::EndReached ? InternalPlayerState::Paused : m_state;
            // Written directly instead of through setState, so listeners never see Seeking.
            m_state = InternalPlayerState::Seeking; // announced when the seek ends
            m_seekStarted = std::chrono::steady_clock::now();
        }
    }
    // Decoding and sound stop, queued audio is flushed and the clock moves to the target before
    // the decoder is asked to seek.
    m_rings.setInterrupted(true);
    m_decoder->setDecoderOn(false);
    m_audio->pause();
    m_audio->flush();
    m_clock.pause();
    m_clock.seek(targetMs);
    // The number is captured by the completion so that an older completion cannot finish a newer
    // seek.
    const std::uint64_t seekNumber = ++m_seekRequested;
    m_decoder->seek(targetMs, [this, seekNumber](MovieDecoder&) {
        // Runs on the decoder thread: it only records the number and wakes the clock thread, which
        // does the rest under the pipeline lock.
        m_seekCompleted = seekNumber;
        {
            std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
            m_seekArrived = true;
        }
        m_wake.notify_one();
    });
}

// Runs on the clock thread under the pipeline lock.
void InternalPlayer::finishSeek()
{
    InternalPlayerState after;
    {
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        after = m_stateAfterSeek;
    }
    m_rings.setInterrupted(false);
    Ostra::logDebug("Seek took (ms) %lld",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - m_seekStarted)
                                               .count()));
    // A seek to the very end with playing as its target reports the final time and goes straight
    // to reachEnd instead of starting the clock.
    if (after == InternalPlayerState::Playing && m_clock.atEnd()) {
        // Sought to the very end while playing: the media has ended.
        m_listener->onTimeUpdate(m_clock.now());
        reachEnd();
        return;
    }
    // Clock and audio restart only when the seek should end playing; a paused target stays paused
    // at the new position.
    if (after == InternalPlayerState::Playing) {
        m_clock.start();
        m_audio->play();
    }
    // On also when paused, so the picture at the new position is shown.
    m_decoder->setDecoderOn(true);
    // The new time is announced before the settled state.
    m_listener->onTimeUpdate(m_clock.now());
    setState(after);
}

// The decoder goes before the source it refers to; the rings are interrupted and drained before
// frames are freed on the widget's context.
void InternalPlayer::dropMedia()
{
    m_decoder.reset();
    m_source.reset();
    m_rings.setInterrupted(true);
    m_rings.drainReady();
    m_view->run([this] {
        releaseFrames();
        m_builder.reset();
    });
    m_clock.reset(0);
}

// The recursive lock lets a listener that is called back on this thread re-enter, and the Loading
// check turns such a nested load away.
void InternalPlayer::loadVideo(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_pipelineMutex);
    // A seek under way is simply abandoned: deleting the decoder below ends it, and its
    // completion never runs.
    if (state() == InternalPlayerState::Loading)
        return;
    // Playback is stopped first, which announces Stopped if something was playing, paused or
    // ended; Loading itself is set without an announcement.
    stop();
    {
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        m_state = InternalPlayerState::Loading;
    }
    dropMedia();

    bool loaded = false;
    try {
        // Only an out-of-memory exception is caught here; a source that did not open fails the
        // load without throwing.
        auto source = std::make_unique<MediaSource>(path, m_hardware);
        if (source->isOpen()) {
            m_source = std::move(source);
            m_clock.reset(m_source->lengthMs());
            loaded = finalizeVideoLoading();
        }
    } catch (const std::bad_alloc&) {
        Ostra::logError("Out of memory while loading the video");
    }
    if (loaded)
        return;
    // Both failure paths, a source that did not open or too little memory, end here.
    dropMedia(); // nothing of a failed load stays: the next file starts afresh
    setState(InternalPlayerState::Failed);
}

bool InternalPlayer::finalizeVideoLoading()
{
    const int width = m_source->videoWidth();
    const int height = m_source->videoHeight();
    // A frame count of 0 means the picture size is beyond what the pool can hold.
    const int frames = FramePool::frameCount(width, height);
    if (frames == 0) {
        Ostra::logError("Picture size %d x %d is beyond what the player can hold", width, height);
        return false;
    }
    // A machine short of memory refuses the pool: the load fails, the host carries on.
    bool allocated = true;
    m_builder = createVideoFrameBuilder(m_hardware, *m_source);
    // The frames are made on the widget's context because the builder's upload texture lives
    // there; allocated is read once run has returned.
    m_view->run([&] {
        try {
            // Fills the free ring up to the pool size; any frames left from earlier are counted
            // toward it.
            while (m_rings.freeVideo.count() < static_cast<std::size_t>(frames))
                m_rings.freeVideo.push(m_builder->createFrame(width, height));
        } catch (const std::bad_alloc&) {
            allocated = false;
            releaseFrames();
            return;
        }
        // The render mode is set only once the frame pool exists.
        m_view->setMode(modeObject(static_cast<Mode>(m_mode.load())));
    });
    if (!allocated) {
        Ostra::logError("Out of memory for %d frames of %d x %d", frames, width, height);
        return false;
    }
    Ostra::logWrite(Ostra::LogLevel::Always, "Frame pool: %d frames of %d x %d", frames, width,
                    height);
    {
        std::lock_guard<std::mutex> lock(m_currentFrame.mutex);
        m_currentFrame.shape =
            PictureShape{m_source->displayAspect(), m_source->clockwiseDegrees()};
    }
    // The free audio ring is filled only when empty, so buffers from an earlier load are reused.
    if (m_source->hasAudio() && m_rings.freeAudio.empty()) {
        while (m_rings.freeAudio.count() < m_rings.freeAudio.capacity())
            m_rings.freeAudio.push(new AudioBuffer());
    }
    if (m_source->hasAudio() && !m_audio->hasOutput() && !m_silentLogged) {
        m_silentLogged = true;
        Ostra::logWarning("No sound output: the picture plays on without sound");
    }
    // The decoder exists before Ready is announced, so a handler of Loaded may already play.
    m_decoder =
        std::make_unique<MovieDecoder>(*m_source, m_rings, *m_audio, m_currentFrame, m_clock);
    m_rings.setInterrupted(false);
    setState(InternalPlayerState::Ready);
    return true;
}

// Mode objects are made on first use and cached; a missing factory or a null result is not cached,
// so it is asked again next time.
AbstractMode* InternalPlayer::modeObject(Mode mode)
{
    auto found = m_modes.find(mode);
    if (found != m_modes.end())
        return found->second;
    AbstractMode* created = m_modeFactory ? m_modeFactory(mode, m_currentFrame, m_input) : nullptr;
    if (created)
        m_modes[mode] = created;
    return created;
}

// A seek that resumes playing counts as playing.
bool InternalPlayer::isPlaying()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_state == InternalPlayerState::Playing ||
           (m_state == InternalPlayerState::Seeking &&
            m_stateAfterSeek == InternalPlayerState::Playing);
}

// Read from an atomic, so it can be called from any thread.
IInternalPlayer::Mode InternalPlayer::mode()
{
    return static_cast<Mode>(m_mode.load());
}

// The choice is stored at once and also applies to later loads; the view's mode object is swapped
// on the widget's context.
void InternalPlayer::setMode(Mode mode)
{
    m_mode = mode;
    Ostra::logWrite(Ostra::LogLevel::Always, "Render mode has been selected: %d",
                    static_cast<int>(mode));
    m_view->run([this, mode] { m_view->setMode(modeObject(mode)); });
}

int InternalPlayer::volume()
{
    return m_volumePercent;
}

// The percentage maps linearly to a gain: 50 becomes 0.5; it is not clamped here.
void InternalPlayer::setVolume(int percent)
{
    m_volumePercent = percent;
    m_audio->setVolume(static_cast<float>(percent) / 100.0f);
}

// 0 with no source; setCurrentTime and reportPosition clamp against this.
std::int64_t InternalPlayer::length()
{
    return m_source ? m_source->lengthMs() : 0;
}

// After the end the clock stays at the length until the next play rewinds it.
std::int64_t InternalPlayer::currentTime()
{
    return m_clock.now();
}

int InternalPlayer::videoWidth()
{
    return m_source ? m_source->videoWidth() : 0;
}

double InternalPlayer::frameRate()
{
    return m_source ? m_source->frameRate() : 0;
}

int InternalPlayer::videoHeight()
{
    return m_source ? m_source->videoHeight() : 0;
}

std::int64_t InternalPlayer::videoDecoderRate()
{
    return m_decoder ? m_decoder->videoDecoderRate() : 0;
}

std::int64_t InternalPlayer::audioDecoderRate()
{
    return m_decoder ? m_decoder->audioDecoderRate() : 0;
}
