#pragma once
// Sound through Qt Multimedia: a QAudioOutput pulls the ready audio buffers in order through a
// QIODevice that hands each emptied buffer back to the free ring.
#include "audio_player.h"
#include "frame_ring.h"

#include <QAudioOutput>
#include <QIODevice>
#include <QObject>

#include <atomic>
#include <functional>

class QtAudioPlayerDevice : public QIODevice
{
public:
    QtAudioPlayerDevice(FrameRing<AudioBuffer>& ready, FrameRing<AudioBuffer>& freeBuffers);
    // Gives the buffer being read back to the free ring.
    void dropCurrent();
    // A stream without end: the output may always ask for more (it gets silence when the
    // decoder is behind).
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    FrameRing<AudioBuffer>& m_ready;
    FrameRing<AudioBuffer>& m_free;
    AudioBuffer* m_current = nullptr;
    qint64 m_remaining = 0;
};

class QtAudioPlayer : public QObject, public IAudioPlayer
{
public:
    QtAudioPlayer(const AudioOutputFormat& format, FrameRing<AudioBuffer>& ready,
                  FrameRing<AudioBuffer>& freeBuffers);
    ~QtAudioPlayer() override;

    // Each may be called from any thread; the output itself is only touched on the thread that
    // owns this object (calls from elsewhere are queued there, never waited for, so a thread the
    // owner is joining cannot dead-lock on it).
    void play() override;
    void restart() override;
    void pause() override;
    void flush() override;
    void setVolume(float volume) override;
    float volume() override;
    AudioOutputFormat format() override { return m_format; }

    bool hasOutput() const override { return m_outputWorks; }

private:
    void onOwnerThread(std::function<void()> action);
    void setUpOutput();
    void releaseOutput();

    AudioOutputFormat m_format;
    FrameRing<AudioBuffer>& m_ready;
    FrameRing<AudioBuffer>& m_free;
    QAudioOutput* m_output = nullptr;
    QtAudioPlayerDevice* m_device = nullptr;
    float m_volume = 0.0f;
    std::atomic<bool> m_outputWorks{false};
};
