#pragma once
// The player over an installed VLC 3: libvlc draws into QtVlcWidget. Beyond the shared player it
// keeps a pause asked while libvlc is still opening, and re-arms an ended player (libvlc 3 cannot
// seek one) while the host sees it paused at the end.
#include "vlc_player_base.h"

#include <QElapsedTimer>

class QtVlcWidget;
struct VlcApi;

class PlayerVLC : public VlcPlayerBase
{
public:
    explicit PlayerVLC(const VlcApi& api);

    void play() override;
    void pause() override;
    void stop() override;
    void setCurrentTime(std::uint64_t timeMs) override;
    std::int64_t currentTime() override;
    bool isPlaying() override;
    bool isStopped() override;
    bool isPaused() override;
    FrameStatistics frameStatistics() override;
    // The movie's frames per second as libvlc tells it once it decodes (the "PlayerFrameRate"
    // export); 0 before that.
    double frameRate();

private:
    // What the host asked for while the player was being re-armed, done once it is.
    enum class Pending
    {
        Nothing,
        Play,
        Stop,
        Pause, // asked while libvlc was still opening: it takes a pause only once playing
    };

    explicit PlayerVLC(QtVlcWidget* widget);

    void onTick() override;
    void forgetMedia() override;
    void announceLoad() override;
    void startRearm();
    void finishRearm();
    bool isRearming() const { return m_rearmClock.isValid(); }

    static constexpr qint64 RearmWaitLimitMs = 5000;
    static constexpr qint64 PauseTakeLimitMs = 2000; // a kept pause libvlc ignores is given up

    QtVlcWidget* m_vlc; // the base's widget, for what only libvlc 3 needs
    // Running from the end of the media until the player stands paused at its start again.
    QElapsedTimer m_rearmClock;
    Pending m_pending = Pending::Nothing;
    QElapsedTimer m_pauseSent;         // when a kept pause went to libvlc; invalid before
    std::int64_t m_pendingSeekMs = -1; // -1: none
};
