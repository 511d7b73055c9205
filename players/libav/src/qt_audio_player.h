#pragma once
// Sound through Qt Multimedia: a QAudioOutput pulls the ready audio buffers in order through a
// QIODevice that hands each emptied buffer back to the free ring and holds the sound to the
// playback clock.
#include "audio_player.h"
#include "frame_ring.h"
#include "sound_clock_aligner.h"
#include "sound_server_latency.h"

#include <QAudioOutput>
#include <QIODevice>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PlaybackClock;

class QtAudioPlayerDevice : public QIODevice
{
public:
    // Without a clock the buffers play back to back. queuedMs tells how much sound handed over
    // is still waiting in the output (not yet heard); handedBytes counts what was handed over.
    QtAudioPlayerDevice(FrameRing<AudioBuffer>& ready, FrameRing<AudioBuffer>& freeBuffers,
                        const PlaybackClock* clock, int sampleRate,
                        std::function<double()> queuedMs, std::atomic<std::int64_t>& handedBytes);
    // Gives the buffer being read back to the free ring (the sound was flushed).
    void dropCurrent();
    // A stream without end: the output may always ask for more (it gets silence when the
    // decoder is behind).
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Gives the emptied buffer back to the free ring.
    void releaseCurrent();
    // Copies up to `bytes` of sound from the ready buffers; fewer when they run dry.
    qint64 take(char* data, qint64 bytes);
    // Skips up to `bytes` of sound; fewer when the buffers run dry.
    void skip(qint64 bytes);
    // The media time of the next sound to be handed over; false when none is ready.
    bool nextMediaMs(double& mediaMs) const;
    // Error of the sound about to be heard against the clock (see SoundClockAligner).
    SoundCorrection correction(qint64 outputFrames);

    FrameRing<AudioBuffer>& m_ready;
    FrameRing<AudioBuffer>& m_free;
    const PlaybackClock* m_clock;
    int m_sampleRate;
    std::function<double()> m_queuedMs;
    std::atomic<std::int64_t>& m_handedBytes;
    SoundClockAligner m_aligner;
    std::vector<float> m_stretchInput;
    AudioBuffer* m_current = nullptr;
    qint64 m_remaining = 0;
};

class QtAudioPlayer : public QObject, public IAudioPlayer
{
public:
    // With a clock the sound follows it (see SoundClockAligner); without, buffers play back to
    // back.
    QtAudioPlayer(const AudioOutputFormat& format, FrameRing<AudioBuffer>& ready,
                  FrameRing<AudioBuffer>& freeBuffers, const PlaybackClock* clock = nullptr);
    ~QtAudioPlayer() override;

    // Each may be called from any thread; the output itself is only touched on the thread that
    // owns this object. A call records what is wanted (playing or paused, a flush, a restart,
    // the volume) and the owner thread brings the output there: at once when called on it,
    // otherwise through its event queue, never waited for (so a thread the owner is joining
    // cannot dead-lock on it). The last request wins: a play queued from another thread that
    // arrives after a later pause finds the output meant to be paused, and leaves it so.
    void play() override;
    void restart() override;
    void pause() override;
    void flush() override;
    void setVolume(float volume) override;
    float volume() override;
    AudioOutputFormat format() override { return m_format; }

    bool hasOutput() const override { return m_outputWorks; }

private:
    struct Requests
    {
        bool playing = false;
        bool flush = false;
        bool restart = false;
        bool volumeChanged = false;
        float volume = 0.0f;
    };
    // Records a request and has the owner thread apply what is wanted.
    void request(const std::function<void(Requests&)>& change);
    void applyRequests();
    void setUpOutput();
    void releaseOutput();
    double queuedMs() const;
    double handedMs() const;

    AudioOutputFormat m_format;
    FrameRing<AudioBuffer>& m_ready;
    FrameRing<AudioBuffer>& m_free;
    QAudioOutput* m_output = nullptr;
    QtAudioPlayerDevice* m_device = nullptr;
    const PlaybackClock* m_clock;
    float m_volume = 0.0f;
    std::atomic<bool> m_outputWorks{false};
    std::mutex m_requestMutex;
    Requests m_requests;
    std::atomic<std::int64_t> m_handedBytes{0};
    // When the output last started, stopped, paused or dropped its sound (steadyNowMs): the
    // server's figures from before then no longer hold.
    double m_changedAtMs = 0;
    std::unique_ptr<SoundServerLatency> m_serverLatency;
};
