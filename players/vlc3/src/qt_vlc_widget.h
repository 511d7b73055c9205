#pragma once
// A plain widget whose native window VLC draws the video into, and the thin wrapper over the
// libvlc instance, media and media player behind it. Every operation is harmless without media.
#include "ivlc_widget.h"
#include "vlc_api.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QtVlcWidget : public QWidget, public IVlcWidget
{
    Q_OBJECT
public:
    explicit QtVlcWidget(const VlcApi& api);
    ~QtVlcWidget() override;

    bool hasInstance() const override { return m_instance != nullptr; }
    QWidget* widget() override { return this; }

    // Replaces the current media; false (logged) when the file cannot be opened.
    bool open(const QString& path) override;
    // Opens the current file again, to stop paused on its first picture without a sound: an
    // ended libvlc player cannot seek. Returns at once; isPaused() tells when it is there.
    bool reopenPaused();

    std::int64_t time() const override;
    std::int64_t length() const override;
    float fps() const;
    int volume() const override;
    void setVolume(int percent) override;
    // libvlc has no audio output until playback has started (and a new media starts at full
    // volume), so a volume set earlier is applied again once the output is there.
    void applyRequestedVolume();
    bool isPlaying() const override;
    bool isPaused() const override;
    bool isStopped() const override;
    bool isEnded() const override;
    bool isFailed() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void setTime(std::int64_t timeMs) override;
    int videoWidth() const override { return 400; }
    int videoHeight() const override { return 300; }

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
