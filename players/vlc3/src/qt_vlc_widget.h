#pragma once
// A plain widget whose native window VLC draws the video into, and the thin wrapper over the
// libvlc instance, media and media player behind it. Every operation is harmless without media.
#include "vlc_api.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QtVlcWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QtVlcWidget(const VlcApi& api);
    ~QtVlcWidget() override;

    bool hasInstance() const { return m_instance != nullptr; }

    // Replaces the current media; false (logged) when the file cannot be opened.
    bool open(const QString& path);
    // Opens the current file again, to stop paused on its first picture without a sound: an
    // ended libvlc player cannot seek. Returns at once; isPaused() tells when it is there.
    bool reopenPaused();

    std::int64_t time() const;
    std::int64_t length() const;
    float fps() const;
    int volume() const;
    void setVolume(int percent);
    // libvlc has no audio output until playback has started (and a new media starts at full
    // volume), so a volume set earlier is applied again once the output is there.
    void applyRequestedVolume();
    bool isPlaying() const;
    bool isPaused() const;
    bool isStopped() const;
    bool isEnded() const;
    bool isFailed() const;
    void play();
    void pause();
    void stop();
    void setTime(std::int64_t timeMs);
    int videoWidth() const { return 400; }
    int videoHeight() const { return 300; }

public slots:
    void cleanup();

    // Opening or buffering on the way to playing.
    bool isStarting() const;

private:
    libvlc_state_t state() const;
    void releasePlayer();

    const VlcApi& m_api;
    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    libvlc_media_t* m_media = nullptr;
    QByteArray m_nativePath;           // of the open file, as libvlc takes it
    int m_requestedVolumePercent = -1; // -1: never set
};
