#pragma once
// Pieces shared by the end-to-end ride test and the ride bench: the real VLC driven through its
// remote-control socket, a passive observer of the playback record block, a recorder of the
// position block, and clips made with ffmpeg.
#include "media/media_data.h"
#include "ostra/local_event.h"
#include "sdk/telemetry_record.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ride {

// A private world for one ride: folders that VLC's user may write, copies of Rivelle and of the
// plug-in that VLC's user may run, a registry whose "InstallationPath" is that Rivelle's folder
// (debug log lines on), and the environment that VLC and
// the Rivelle it starts inherit (XDG folders, TMPDIR, Qt's offscreen platform). Removed again
// on destruction.
class Sandbox
{
public:
    Sandbox(const std::string& rivellePath, const std::string& vlcPluginDir);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    bool ok() const { return !m_root.empty(); }
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path mediaFolder() const { return m_root / "media"; }
    std::filesystem::path rivelleLog() const;
    std::filesystem::path pluginLog() const;
    // Waits until Rivelle's log holds text.
    bool waitForRivelleLog(const std::string& text, int timeoutMs = 15000) const;
    // The process id the running Rivelle logged (-1 when none).
    int rivellePid() const;
    // Lets VLC's user read everything in the media folder and its subfolders.
    void shareMedia() const;

private:
    std::filesystem::path m_root;
};

std::string readFile(const std::filesystem::path& path);

// Copies every file of a folder (the plug-in folder) into folder/name where VLC's user can read
// and run it, and returns the copy's folder. The build tree may lie below a folder that user
// cannot enter (a checkout under root's home).
std::filesystem::path shareFolderCopy(const std::filesystem::path& source,
                                      const std::filesystem::path& folder, const std::string& name);

// A record and the local monotonic time (us) at which it was seen.
template <typename Record> struct Seen
{
    std::uint64_t localUs;
    Record record;
};

// Polls the playback block under its guard every pollUs without lowering its signal, so Rivelle
// (the block's reader) misses nothing. Keeps every record that differs from the one before.
class PlaybackObserver
{
public:
    explicit PlaybackObserver(std::uint32_t pollUs = 500);
    ~PlaybackObserver();
    std::vector<Seen<MediaData>> records() const;

private:
    void run();

    const std::uint32_t m_pollUs;
    std::atomic<bool> m_running{true};
    mutable std::mutex m_mutex;
    std::vector<Seen<MediaData>> m_records;
    std::thread m_thread;
};

// Reads the position block the way the platform manager does (waits for its signal, reads,
// lowers it) and keeps every record.
class PositionRecorder
{
public:
    PositionRecorder();
    ~PositionRecorder();
    std::vector<Seen<SDK::TelemetryRecord>> records() const;

private:
    void run();

    Ostra::LocalEvent m_stop;
    mutable std::mutex m_mutex;
    std::vector<Seen<SDK::TelemetryRecord>> m_records;
    std::thread m_thread;
};

// A player's remote control on a Unix socket, one command a line: VLC's "oldrc" interface or
// mpv's JSON IPC.
class RemoteControl
{
public:
    // Connects, retrying for up to timeoutMs while VLC comes up.
    explicit RemoteControl(const std::filesystem::path& socketPath, int timeoutMs = 10000);
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    bool connected() const { return m_socket >= 0; }
    bool send(const std::string& command);

private:
    int m_socket = -1;
};

// Arguments for a headless VLC (dummy outputs) controlled through socketPath; the Rivelle
// interface is added unless withPlugin is false.
std::vector<std::string> headlessVlcArguments(const std::filesystem::path& socketPath,
                                              bool withPlugin = true);

// Arguments for a headless mpv (no picture; sound to the null output, or to the PulseAudio
// server of the environment with audioOutput "pulse") that stays idle between files, loads the
// plug-in file unless it is empty, and listens for JSON IPC commands on socketPath.
std::vector<std::string> headlessMpvArguments(const std::filesystem::path& socketPath,
                                              const std::filesystem::path& pluginFile,
                                              const std::string& audioOutput = "null");

// One JSON IPC command line for mpv: {"command": [arguments...]}; each argument is given as
// JSON text (a quoted string, a number, true or false).
std::string mpvCommand(const std::vector<std::string>& jsonArguments);
// A text as a JSON string.
std::string jsonString(const std::string& text);

// A ramp motion path (track 0 holds each sample's index) of durationMs, made with the
// motionpath tool.
bool makeRamp(const std::string& motionpathTool, const std::filesystem::path& path, int durationMs);

// A test clip with picture and sound; false (and the command on stderr) when ffmpeg fails.
bool makeClip(const std::filesystem::path& path, int seconds, const std::string& size = "160x120");

// The command's exit code (-1 when it could not run).
int runCommand(const std::string& command);

// Text in single quotes for the shell.
std::string shellQuoted(const std::string& text);

} // namespace Ride
