#pragma once
// How mpv's properties and events turn into the published playback record. Plain values, no mpv
// headers, so the rules are testable without a running mpv. Called from the plug-in's one event
// thread only.
#include "media_publisher.h"

#include <cstdint>
#include <string>

// Why mpv ended a file (mpv_end_file_reason).
enum class MpvEndReason
{
    Eof = 0,
    Stop = 2,
    Quit = 3,
    Error = 4,
    Redirect = 5
};

class MpvFollower
{
public:
    // workingDirectory resolves relative paths mpv was given.
    MpvFollower(MediaPublisher& publisher, std::string workingDirectory);

    // A new file starts loading: opening, its length unknown until mpv reports it.
    void onStartFile();
    // mpv's "path" of the current file (empty when none): name and URI for the next record.
    void onPath(const std::string& path);
    void onDuration(double seconds);
    // "time-pos"; mpv reports it about once a frame while playing. It names the frame mpv has
    // just handed to its video output, which shows it up to a frame later: the clock of a file
    // with sound is "audio-pts", the position of the sound being heard.
    void onTime(double seconds);
    // "audio-pts": while the file has it, it is the published time and "time-pos" is not.
    void onAudioTime(double seconds);
    // "audio-pts" became unavailable (no sound track): "time-pos" is the clock again.
    void onAudioTimeGone();
    void onPause(bool paused);
    void onSpeed(double speed);
    // A seek started: the clock stands still until playback restarts.
    void onSeek();
    // Playback (re)started after loading or a seek.
    void onPlaybackRestart();
    void onEndFile(MpvEndReason reason);
    void onShutdown();

private:
    // The state the record shows while a file is loaded and not seeking.
    PlayerState runningState() const;
    void publishTime(double seconds);

    MediaPublisher& m_publisher;
    const std::string m_workingDirectory;
    bool m_paused = false;
    bool m_running = false; // a file has restarted and not ended
    bool m_seeking = false;
    bool m_audioClock = false; // "audio-pts" is available
    std::int64_t m_durationUs = 0;
    std::int64_t m_timeUs = 0;
};
