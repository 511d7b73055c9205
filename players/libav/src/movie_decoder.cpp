/*
 * Runs the decoder thread and hands its video frames to the screen. Each pass of up to 5 ms takes
 * any seek or quit request under m_requestMutex. It then reads and decodes for at most 4 ms while
 * the rings have room, and calls present() to move a due frame into the shared current-frame slot.
 * It then waits out the pass unless a request wakes it. Frames and sound buffers circulate from
 * the free rings through the decoders into the ready rings and back. A seek empties the ready
 * rings, decodes up to the target and refills the read-ahead before the next pass.
 */
#include "movie_decoder.h"

#include "media_source.h"

#include <ostra/log.h>

#include <chrono>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// A pass lasts at most PassDuration, so present() runs at least that often; reading stops
// ReadBudget into the pass, leaving the rest for presenting and waiting.
constexpr auto PassDuration = std::chrono::milliseconds(5);
constexpr auto ReadBudget = std::chrono::milliseconds(4);

// Shared by every player in the process, like the screen it feeds.
FrameRateMeter& presentationMeter()
{
    // A function-local static, built on first use and shared by every decoder; its calls are
    // serialised by g_presentationMeterMutex.
    static FrameRateMeter meter("pushForRendering");
    return meter;
}

std::mutex g_presentationMeterMutex;

} // namespace

MovieDecoder::MovieDecoder(MediaSource& source, PlayerRings& rings, IAudioPlayer& sound,
                           CurrentFrameSlot& currentFrame, PlaybackClock& clock)
    : m_source(source), m_rings(rings), m_currentFrame(currentFrame), m_clock(clock),
      m_sound(sound),
      m_video(source.videoCodec(), source.format()->streams[source.videoStream()]->time_base,
              source.startOffsetUs(), rings.freeVideo),
      m_packet(av_packet_alloc())
{
    // Made before the thread starts, so run() sees m_audio fixed; without audio it stays null, and
    // every audio path checks it or goes through soundWanted().
    if (source.hasAudio())
        m_audio = std::make_unique<AudioPacketDecoder>(
            source.audioCodec(), source.format()->streams[source.audioStream()]->time_base,
            source.startOffsetUs(), rings.freeAudio, sound.format());
    m_thread = std::thread([this] { run(); });
}

// The quit flag is set under the mutex so the predicate in runPasses cannot miss it. The join must
// come before av_packet_free because the thread reads into m_packet.
MovieDecoder::~MovieDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_quit = true;
    }
    m_requestSignal.notify_all();
    m_thread.join();
    av_packet_free(&m_packet);
}

// A second seek arriving before the thread takes the first replaces both its target and its
// completion; the replaced completion is destroyed without being called.
void MovieDecoder::seek(std::int64_t timeMs, SeekCompletion completion)
{
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_seekCompletion = std::move(completion);
        m_seekPending = true;
        m_seekTargetMs = timeMs;
    }
    m_requestSignal.notify_all();
}

bool MovieDecoder::requestWaiting()
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    return m_quit || m_seekPending;
}

void MovieDecoder::setDecoderOn(bool on)
{
    std::lock_guard<std::mutex> lock(m_onMutex);
    m_on = on;
}

// The ready count is the smaller of the two rings when sound is wanted. For example, 15 ready
// pictures but 3 ready sound buffers gives 3 < 15, so reading goes on. A ring with no free slot
// stops reading, because the decoders would have nothing to fill.
bool MovieDecoder::canReadMore() const
{
    const bool sound = soundWanted();
    if (m_rings.freeVideo.empty() || (sound && m_rings.freeAudio.empty()))
        return false;
    std::size_t ready = m_rings.readyVideo.count();
    if (sound)
        ready = std::min(ready, m_rings.readyAudio.count());
    return ready < ReadAheadFrames;
}

// Without a sound output, decoded buffers go straight back to the free ring. Otherwise each new
// buffer gives the previously newest ready buffer its duration: newest at 1000 ms and new at 1023
// ms makes newest 23 ms long.
void MovieDecoder::collectDecoded()
{
    while (AbstractVideoFrame* frame = m_video.receive())
        m_rings.readyVideo.push(frame);
    if (!m_audio)
        return;
    const bool sound = soundWanted();
    while (AudioBuffer* buffer = m_audio->receive()) {
        if (!sound) {
            m_rings.freeAudio.push(buffer);
            continue;
        }
        if (!m_rings.readyAudio.isInterrupted()) {
            if (AudioBuffer* newest = m_rings.readyAudio.back())
                newest->durationMs = buffer->startMs - newest->startMs;
        }
        if (!m_rings.readyAudio.push(buffer))
            m_rings.freeAudio.push(buffer);
    }
}

bool MovieDecoder::readPacket()
{
    // Any read failure counts as the end of input. m_inputEnded then stops all reading until
    // performSeek clears it.
    if (av_read_frame(m_source.format(), m_packet) < 0) {
        // Whatever the decoders still hold back belongs at the end of the movie.
        m_video.send(nullptr);
        if (m_audio)
            m_audio->send(nullptr);
        m_inputEnded = true;
        return false;
    }
    // soundWanted() implies m_audio is set. Packets of other streams, and sound packets while
    // there is no output, are only released.
    if (m_packet->stream_index == m_source.videoStream())
        m_video.send(m_packet);
    else if (soundWanted() && m_packet->stream_index == m_source.audioStream())
        m_audio->send(m_packet);
    av_packet_unref(m_packet);
    return true;
}

bool MovieDecoder::readAndDecode()
{
    const bool more = readPacket();
    collectDecoded();
    return more;
}

// Only allocation failure is caught; after it no pass runs again, so later seeks are never carried
// out and failed() stays true.
void MovieDecoder::run()
{
    try {
        runPasses();
    } catch (const std::bad_alloc&) {
        Ostra::logError("MovieDecoder: out of memory, decoding stopped");
        m_failed = true;
    }
}

void MovieDecoder::runPasses()
{
    using SteadyClock = std::chrono::steady_clock;
    for (;;) {
        const auto passStart = SteadyClock::now();
        SeekCompletion completion;
        std::int64_t targetMs = 0;
        bool seekNow = false;
        {
            // The request is copied out under the lock and the seek runs without it, so seek() and
            // the destructor never block behind decoding.
            std::unique_lock<std::mutex> lock(m_requestMutex);
            if (m_quit)
                return;
            if (m_seekPending) {
                m_seekPending = false;
                seekNow = true;
                targetMs = m_seekTargetMs;
                completion = std::move(m_seekCompletion);
                m_seekCompletion = nullptr;
            }
        }
        if (seekNow) {
            performSeek(targetMs);
            // The destructor may have asked to quit during the seek; the completion is then
            // skipped, as the header promises.
            std::unique_lock<std::mutex> lock(m_requestMutex);
            const bool quitting = m_quit;
            lock.unlock();
            if (completion && !quitting)
                completion(*this);
        }
        if (m_audio && !m_sound.hasOutput()) // the output went away: its queue is nobody's
            m_rings.readyAudio.drainInto(m_rings.freeAudio);
        // Reads as much as the rings take (many sound tracks or small sound packets come at
        // thousands of packets a second), but never so long that a picture misses its time.
        const auto readUntil = passStart + ReadBudget;
        // present() after every packet keeps pictures on time even when a pass reads thousands of
        // packets.
        while (!m_inputEnded && canReadMore() && !requestWaiting()) {
            readAndDecode();
            present();
            if (SteadyClock::now() >= readUntil)
                break;
        }
        // Runs even when nothing could be read (rings full), so a waiting frame still comes on
        // screen each pass.
        present();
        // The rest of the pass; a seek or quit request cuts it short.
        std::unique_lock<std::mutex> lock(m_requestMutex);
        // The predicate absorbs spurious wakeups; if the pass already ran past PassDuration, the
        // wait returns at once.
        m_requestSignal.wait_until(lock, passStart + PassDuration,
                                   [this] { return m_quit || m_seekPending; });
    }
}

void MovieDecoder::performSeek(std::int64_t targetMs)
{
    // Emptied first so no frame from the old position is shown after the seek.
    m_rings.drainReady();
    // Turns the target into the container's time line: 2000 ms with a start offset of 1,400,000 µs
    // seeks to 3,400,000 µs. With stream -1 that value is read in AV_TIME_BASE units, and BACKWARD
    // lands on a key frame at or before it.
    const std::int64_t targetUs = targetMs * 1000 + m_source.startOffsetUs();
    av_seek_frame(m_source.format(), -1, targetUs, AVSEEK_FLAG_BACKWARD);
    m_video.flush();
    if (m_audio)
        m_audio->reset();
    m_inputEnded = false;
    decodeUpTo(targetMs);
    fillCache();
}

// Pictures before the target are only held, each replacing the last, and never converted. The
// first picture at or after the target converts the held one, then itself and every later one.
// Example: target 5000 ms with pictures at 4960, 4980 and 5000 keeps 4980 and then 5000. For
// sound, only the newest buffer before the target is kept; older ones go back to free, and from
// the first buffer at or after the target everything is kept.
void MovieDecoder::decodeUpTo(std::int64_t targetMs)
{
    using SteadyClock = std::chrono::steady_clock;
    const auto started = SteadyClock::now();
    AbstractVideoFrame* keptVideo = nullptr;
    std::vector<AbstractVideoFrame*> videoFromTarget;
    AudioBuffer* keptAudio = nullptr;
    std::vector<AudioBuffer*> audioFromTarget;

    bool videoReached = false;
    auto sortDecoded = [&] {
        while (m_video.receivePicture()) {
            const std::int64_t timeMs = m_video.pictureTimeMs();
            Ostra::logDebug("VideoFrame: %lld %lld", static_cast<long long>(timeMs),
                            static_cast<long long>(targetMs));
            if (!videoReached && timeMs < targetMs) {
                m_video.holdPicture(); // converted only if it proves the last before the target
                continue;
            }
            if (!videoReached)
                keptVideo = m_video.convertHeld();
            videoReached = true;
            if (AbstractVideoFrame* frame = m_video.convertPicture())
                videoFromTarget.push_back(frame);
        }
        while (m_audio) {
            AudioBuffer* buffer = m_audio->receive();
            if (!buffer)
                break;
            if (!audioFromTarget.empty() || buffer->startMs >= targetMs) {
                audioFromTarget.push_back(buffer);
            } else {
                if (keptAudio)
                    m_rings.freeAudio.push(keptAudio);
                keptAudio = buffer;
            }
        }
    };
    // Reads until both kinds reached the target; the free rings bound what can pile up.
    const bool sound = soundWanted();
    // Stops when both kinds have reached the target, a free ring runs dry, or the input ends.
    while (!videoReached || (sound && audioFromTarget.empty())) {
        if (m_rings.freeVideo.empty() || (sound && m_rings.freeAudio.empty()))
            break;
        const bool more = readPacket();
        sortDecoded();
        if (!more)
            break;
    }
    if (!videoReached)
        keptVideo = m_video.convertHeld(); // the input ended before the target
    m_video.dropHeld();
    // The kept items go in ahead of the later ones so each ready ring stays in time order;
    // anything a full ring refuses goes back to its free ring.
    if (keptAudio)
        m_rings.readyAudio.push(keptAudio);
    for (AudioBuffer* buffer : audioFromTarget) {
        if (!m_rings.readyAudio.push(buffer))
            m_rings.freeAudio.push(buffer);
    }
    if (keptVideo)
        m_rings.readyVideo.push(keptVideo);
    for (AbstractVideoFrame* frame : videoFromTarget) {
        if (!m_rings.readyVideo.push(frame))
            m_rings.freeVideo.push(frame);
    }
    Ostra::logDebug("Total %lld",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               SteadyClock::now() - started)
                                               .count()));
}

// Unlike the per-pass loop, this loop has no time budget and no request check. It reads until
// ReadAheadFrames are ready or the input ends, holding the thread inside the seek.
void MovieDecoder::fillCache()
{
    Ostra::logDebug("Cache Frame");
    while (!m_inputEnded && canReadMore())
        readAndDecode();
    Ostra::logDebug("AFTER CACHE ct: %lld, video count: %zu, audio count: %zu",
                    static_cast<long long>(m_clock.now()), m_rings.readyVideo.count(),
                    m_rings.readyAudio.count());
}

// m_onMutex keeps setDecoderOn from switching the mode halfway through.
void MovieDecoder::present()
{
    std::lock_guard<std::mutex> lock(m_onMutex);
    if (m_rings.readyVideo.isInterrupted())
        return;
    AbstractVideoFrame* next = m_rings.readyVideo.front();
    if (!next)
        return;
    if (m_on) {
        // A frame is shown once it is less than 1 ms ahead of the clock. A frame at 1040 ms waits
        // while the clock reads 1039 and is shown at 1040. A late frame is still shown, one per
        // call.
        if (next->timeMs() - m_clock.now() >= 1)
            return;
    } else {
        // Off, with nothing on screen (a file just loaded): its first picture shows at once and
        // stays until play, rather than a black widget.
        std::lock_guard<std::mutex> slotLock(m_currentFrame.mutex);
        if (m_currentFrame.frame)
            return;
    }
    // The swap happens under the slot mutex, which uploadCurrentFrame also holds, so the renderer
    // never uploads a frame while it is being handed back. A previous frame that the full free
    // ring refuses is deleted.
    next = m_rings.readyVideo.pop();
    AbstractVideoFrame* previous = nullptr;
    {
        std::lock_guard<std::mutex> slotLock(m_currentFrame.mutex);
        previous = m_currentFrame.frame;
        m_currentFrame.frame = next;
    }
    if (previous && !m_rings.freeVideo.push(previous)) {
        Ostra::logDebug("MovieDecoder: Frame drop");
        delete previous;
    }
    std::lock_guard<std::mutex> meterLock(g_presentationMeterMutex);
    if (presentationMeter().tick())
        presentationMeter().writeDebugLine();
}
