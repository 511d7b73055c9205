#pragma once
// One libvlc 4 instance with its current media and media player: what both video widgets share.
// The video output is the widget's business: it is handed each new player before it plays.
#include "ivlc_widget.h"
#include "vlc4_api.h"

#include <functional>

class VlcSession
{
public:
    using AttachOutput = std::function<void(libvlc_media_player_t*)>;

    // `verbosity` is the first libvlc argument ("--verbose=0").
    VlcSession(const Vlc4Api& api, const char* verbosity);
    ~VlcSession();
    VlcSession(const VlcSession&) = delete;
    VlcSession& operator=(const VlcSession&) = delete;

    const Vlc4Api& api() const { return m_api; }
    bool hasInstance() const { return m_instance != nullptr; }
    bool open(const QString& path, const AttachOutput& attachOutput);
    // Stops and releases the player and its media; libvlc's own threads have ended on return.
    void close();

    std::int64_t time() const;
    std::int64_t length() const;
    int volume() const;
    void setVolume(int percent);
    bool isPlaying() const;
    libvlc_state_t state() const;
    void play();
    void pause();
    void stop();
    void setTime(std::int64_t timeMs);

private:
    const Vlc4Api& m_api;
    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    libvlc_media_t* m_media = nullptr;
    int m_volumePercent = 100; // kept across media: a new player starts at full volume
};

// IVlcWidget over a VlcSession; a concrete widget adds its window and its video output.
class VlcSessionWidget : public IVlcWidget
{
public:
    VlcSessionWidget(const Vlc4Api& api, const char* verbosity) : m_session(api, verbosity) {}

    int videoWidth() const override { return 400; }
    int videoHeight() const override { return 300; }
    bool open(const QString& path) override
    {
        return m_session.open(path,
                              [this](libvlc_media_player_t* player) { attachOutput(player); });
    }
    void setTime(std::int64_t timeMs) override { m_session.setTime(timeMs); }
    std::int64_t time() const override { return m_session.time(); }
    std::int64_t length() const override { return m_session.length(); }
    int volume() const override { return m_session.volume(); }
    void setVolume(int percent) override { m_session.setVolume(percent); }
    bool isPlaying() const override { return m_session.isPlaying(); }
    bool isPaused() const override { return m_session.state() == libvlc_Paused; }
    bool isStopped() const override { return m_session.state() == libvlc_Stopped; }
    bool isEnded() const override { return m_session.state() == libvlc_Ended; }
    bool hasInstance() const override { return m_session.hasInstance(); }
    bool isFailed() const override { return m_session.state() == libvlc_Error; }
    void play() override { m_session.play(); }
    void pause() override { m_session.pause(); }
    void stop() override { m_session.stop(); }

protected:
    virtual void attachOutput(libvlc_media_player_t* player) = 0;

    VlcSession m_session;
};
