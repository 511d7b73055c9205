#pragma once
// The decoder thread: reads packets as fast as the rings take them, keeps up to 15 frames and
// buffers ready ahead of the clock, puts each video frame on screen when its time has come, and
// carries out seeks.
#include "audio_buffer.h"
#include "audio_player.h"
#include "frame_pool.h"
#include "frame_ring.h"
#include "packet_decoders.h"
#include "playback_clock.h"
#include "video_frame.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class MediaSource;

struct PlayerRings
{
    FrameRing<AbstractVideoFrame> freeVideo{FramePool::MaximumFrames};
    FrameRing<AbstractVideoFrame> readyVideo{FramePool::MaximumFrames};
    FrameRing<AudioBuffer> freeAudio{120};
    FrameRing<AudioBuffer> readyAudio{120};

    void setInterrupted(bool interrupted)
    {
        readyVideo.setInterrupted(interrupted);
        readyAudio.setInterrupted(interrupted);
    }
    void drainReady()
    {
        readyAudio.drainInto(freeAudio);
        readyVideo.drainInto(freeVideo);
    }
};

class MovieDecoder
{
public:
    // The sound goes to `sound` (in its format) while it has an output; without one the sound
    // packets are dropped unread, so the picture never waits for sound nobody takes.
    MovieDecoder(MediaSource& source, PlayerRings& rings, IAudioPlayer& sound,
                 CurrentFrameSlot& currentFrame, PlaybackClock& clock);
    ~MovieDecoder(); // stops and joins the thread

    // Positions the pipeline at timeMs on the decoder thread, then runs `completion` there with
    // this decoder (not when the decoder is being destroyed meanwhile).
    using SeekCompletion = std::function<void(MovieDecoder&)>;
    void seek(std::int64_t timeMs, SeekCompletion completion);
    void setDecoderOn(bool on);

    // True once the decoder thread has given up (out of memory); it stays stopped.
    bool failed() const { return m_failed; }

    std::int64_t videoDecoderRate() { return m_video.meter().framesPerSecond(); }
    std::int64_t audioDecoderRate() { return m_audio ? m_audio->meter().framesPerSecond() : 0; }

    static constexpr std::size_t ReadAheadFrames = 15;

private:
    void run();
    void runPasses();
    bool soundWanted() const { return m_audio && m_sound.hasOutput(); }
    bool canReadMore() const;
    bool requestWaiting(); // a seek or quit asked for
    // Reads one packet into its decoder; false at the end of the input (the decoders are then
    // asked for what they hold back).
    bool readPacket();
    // Reads one packet and decodes it into the ready rings; false at the end of the input.
    bool readAndDecode();
    void collectDecoded();
    void performSeek(std::int64_t targetMs);
    void decodeUpTo(std::int64_t targetMs);
    void fillCache();
    void present();

    MediaSource& m_source;
    PlayerRings& m_rings;
    CurrentFrameSlot& m_currentFrame;
    PlaybackClock& m_clock;
    IAudioPlayer& m_sound;
    VideoPacketDecoder m_video;
    std::unique_ptr<AudioPacketDecoder> m_audio;
    AVPacket* m_packet;

    std::mutex m_requestMutex;
    std::condition_variable m_requestSignal;
    bool m_quit = false;
    bool m_seekPending = false;
    std::int64_t m_seekTargetMs = 0;
    SeekCompletion m_seekCompletion;

    std::mutex m_onMutex;
    bool m_on = false;

    bool m_inputEnded = false; // decoder thread only
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};
