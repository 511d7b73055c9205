/*
 * Sets up isolated surroundings and watchers for the player tests. A Sandbox makes a temporary
 * tree, points HOME, the XDG folders, TMPDIR, the registry and VLC's plug-in path into it, and
 * deletes the tree when destroyed. PlaybackObserver and PositionRecorder each run a thread that
 * reads one shared-memory block and stores each new record with the local time it was seen;
 * callers get a copy taken under a mutex. RemoteControl writes newline-ended commands to a
 * player's Unix socket, and the free functions build player command lines, JSON and shell-quoted
 * text and run shell commands through std::system.
 */
#include "ride_support.h"

#include "ostra/clock.h"
#include "ostra/shared_memory.h"
#include "sdk/telemetry_sender.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ride {

namespace fs = std::filesystem;

namespace {
// As root the tests run VLC (and the Rivelle it starts) as "arvenko-vlc", which reaches this
// process's blocks only through the group scripts/run-vlc-as-user gives it: this process uses the
// same group from before its first block. The real blocks VLC's user made are removed when the
// program ends: root's programs that do not share their blocks with that group refuse another
// user's block, and would find it in their way until the machine restarts.
class BlocksSharedWithVlcUser
{
public:
    BlocksSharedWithVlcUser()
    {
        // Active only when running as root and the group exists; getgrnam gives null for an
        // unknown group, so elsewhere this object does nothing at all.
        m_active = getuid() == 0 && getgrnam("arvenko-shm");
        if (!m_active)
            return;
        // The last argument 0 keeps a group variable already set in the environment. The prefix is
        // joined directly to each block name in the destructor.
        setenv(Ostra::kSharedMemoryGroupVariable, "arvenko-shm", 0);
        m_prefix = "/dev/shm/" + Ostra::sharedMemoryNamespace();
    }
    ~BlocksSharedWithVlcUser()
    {
        if (!m_active)
            return;
        // Two block names times three suffixes give six paths. Only files owned by a different uid
        // are unlinked, so blocks this process made itself are left in place.
        for (const std::string name : {kMediaDataBlockName, SDK::kTelemetryBlockName}) {
            for (const char* suffix : {"", "_Guard", "_Signal"}) {
                const std::string path = m_prefix + name + suffix;
                struct stat info;
                if (stat(path.c_str(), &info) == 0 && info.st_uid != getuid())
                    unlink(path.c_str());
            }
        }
    }
    BlocksSharedWithVlcUser(const BlocksSharedWithVlcUser&) = delete;
    BlocksSharedWithVlcUser& operator=(const BlocksSharedWithVlcUser&) = delete;

private:
    bool m_active = false;
    std::string m_prefix;
};
// As a namespace-scope constant it is built during static initialization, so the group variable is
// set before main opens any block, and its destructor runs at program exit.
const BlocksSharedWithVlcUser kBlocksSharedWithVlcUser;
} // namespace

Sandbox::Sandbox(const std::string& rivellePath, const std::string& vlcPluginDir)
{
    // mkdtemp replaces the X's in place. On failure m_root stays empty and everything below, the
    // environment settings included, is skipped.
    char pattern[] = "/tmp/ride_XXXXXX";
    if (!mkdtemp(pattern))
        return;
    m_root = pattern;
    // VLC, and the Rivelle it starts, run as another user and write here too.
    for (const char* folder :
         {"", "home", "data", "config", "tmp", "registry", "media", "runtime"}) {
        // The "" entry makes the root itself writable by everyone, since the other user must
        // create files under it.
        fs::create_directories(m_root / folder);
        fs::permissions(m_root / folder, fs::perms::all);
    }
    // The runtime folder must belong to the user who runs VLC and Rivelle, and to nobody else.
    const passwd* vlcUser = getuid() == 0 ? getpwnam("arvenko-vlc") : nullptr;
    // If the user is missing or chown fails, the runtime folder keeps the open permissions set
    // above.
    if (vlcUser && chown((m_root / "runtime").c_str(), vlcUser->pw_uid, vlcUser->pw_gid) == 0)
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
    const fs::path install = m_root / "install";
    fs::create_directories(install);
    fs::permissions(install, fs::perms::all);
    fs::copy_file(rivellePath, install / "Rivelle", fs::copy_options::overwrite_existing);
    fs::permissions(install / "Rivelle", fs::perms::all);
    const fs::path plugins = shareFolderCopy(vlcPluginDir, m_root, "plugins");
    // Rivelle finds its install path, and a log level, through this file in the folder that
    // ARVENKO_REGISTRY_DIR points to below.
    std::ofstream(m_root / "registry" / "registry.ini")
        << "[SOFTWARE\\Arvenko\\Rivelle]\nInstallationPath=" << install.string()
        << "\n[Software\\Arvenko\\Rivelle_PlayerAssistant]\nLogLevel=dword:00000003\n";
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("TMPDIR", (m_root / "tmp").c_str(), 1); // Rivelle's single-instance marker
    setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
    setenv("ARVENKO_REGISTRY_DIR", (m_root / "registry").c_str(), 1);
    setenv("VLC_PLUGIN_PATH", plugins.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Copies only the regular files directly in source (no subfolders), overwriting earlier copies,
// and makes the folder and each file readable and executable by everyone but writable only by the
// owner.
fs::path shareFolderCopy(const fs::path& source, const fs::path& folder, const std::string& name)
{
    const fs::path copy = folder / name;
    fs::create_directories(copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = copy / entry.path().filename();
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }
    return copy;
}

Sandbox::~Sandbox()
{
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing out of the destructor.
    if (ok())
        fs::remove_all(m_root, ignored);
}

fs::path Sandbox::rivelleLog() const
{
    return m_root / "data/Arvenko/Logs/Rivelle_PlayerAssistant.log";
}

fs::path Sandbox::pluginLog() const
{
    return m_root / "data/Arvenko/Logs/Rivelle_VLC_Plugin.log";
}

bool Sandbox::waitForRivelleLog(const std::string& text, int timeoutMs) const
{
    // Rereads the whole log every 20 ms. With timeoutMs 100 it checks at 0, 20, ..., 100 ms and
    // returns false at the 120 ms check, after six sleeps.
    for (int waitedMs = 0; readFile(rivelleLog()).find(text) == std::string::npos; waitedMs += 20) {
        if (waitedMs > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int Sandbox::rivellePid() const
{
    const std::string log = readFile(rivelleLog());
    // Every match overwrites pid, so the PID from the last matching line in the log wins; -1 when
    // no line matches.
    static const std::regex pidLine("PID: (\\d+)");
    int pid = -1;
    for (std::sregex_iterator it(log.begin(), log.end(), pidLine), end; it != end; ++it)
        pid = std::stoi((*it)[1]);
    return pid;
}

void Sandbox::shareMedia() const
{
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::others_read;
    const fs::perms enterable =
        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // The recursive iterator visits only entries below the media folder: files become 0644 and
    // subfolders 0755, while the folder itself keeps its own permissions.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mediaFolder()))
        fs::permissions(entry.path(), entry.is_directory() ? readable | enterable : readable);
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool makeRamp(const std::string& motionpathTool, const fs::path& path, int durationMs)
{
    return runCommand(shellQuoted(motionpathTool) + " ramp " + shellQuoted(path.string()) +
                      " --duration " + std::to_string(durationMs)) == 0;
}

PlaybackObserver::PlaybackObserver(std::uint32_t pollUs)
    : m_pollUs(pollUs), m_thread([this] { run(); })
{
}

PlaybackObserver::~PlaybackObserver()
{
    m_running = false;
    m_thread.join();
}

std::vector<Seen<MediaData>> PlaybackObserver::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

// Keeps a record only when its bytes differ from the previous one, so a block republished
// unchanged adds nothing.
void PlaybackObserver::run()
{
    Ostra::TimerResolutionGuard timerResolution;
    Ostra::SharedMemory<MediaData> block(kMediaDataBlockName, Ostra::OpenRead);
    // What the block holds now was left by an earlier player.
    MediaData last{};
    // The content found at start-up becomes the baseline, so it is not reported as a new record.
    bool haveLast = block.peek(last, 50);
    while (m_running) {
        MediaData record;
        if (block.peek(record, 50) &&
            (!haveLast || std::memcmp(&record, &last, sizeof record) != 0)) {
            // The time is taken before the lock, so waiting for a reader copying m_records does
            // not skew it.
            const std::uint64_t seenUs = Ostra::now(true);
            last = record;
            haveLast = true;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back({seenUs, record});
        }
        std::this_thread::sleep_for(std::chrono::microseconds(m_pollUs));
    }
}

PositionRecorder::PositionRecorder() : m_thread([this] { run(); }) {}

PositionRecorder::~PositionRecorder()
{
    m_stop.set();
    m_thread.join();
}

std::vector<Seen<SDK::TelemetryRecord>> PositionRecorder::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

void PositionRecorder::run()
{
    Ostra::SharedMemory<SDK::TelemetryRecord> block(SDK::kTelemetryBlockName, Ostra::OpenRead);
    // A record an earlier run left raised is not this run's.
    SDK::TelemetryRecord stale;
    // One read at start-up consumes a record already raised, so only records raised afterwards are
    // stored.
    block.read(stale, nullptr, 50);
    for (;;) {
        SDK::TelemetryRecord record;
        const Ostra::WaitResult result = block.waitAndRead(record, &m_stop, 100);
        if (result == Ostra::WaitResult::Stopped)
            return;
        // Until the block exists, waitAndRead returns NotOpen; the short sleep avoids a busy loop,
        // and timeouts simply wait again.
        if (result == Ostra::WaitResult::NotOpen)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (result != Ostra::WaitResult::DataRead)
            continue;
        const std::uint64_t seenUs = Ostra::now(true);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back({seenUs, record});
    }
}

RemoteControl::RemoteControl(const std::filesystem::path& socketPath, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path longer than sun_path minus its terminating zero is cut short.
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // Retries every 50 ms until timeoutMs; if no attempt connects, m_socket is left at -1 and send
    // always returns false.
    for (int waitedMs = 0; waitedMs <= timeoutMs; waitedMs += 50) {
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return;
        close(m_socket);
        m_socket = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

RemoteControl::~RemoteControl()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool RemoteControl::send(const std::string& command)
{
    // The player answers every command and reports changes on the same socket: what it wrote is
    // read and dropped, or the socket fills and a player that waits to write stops reading.
    char answers[4096];
    // MSG_DONTWAIT makes recv return at once when nothing is waiting, so draining never blocks.
    while (m_socket >= 0 && ::recv(m_socket, answers, sizeof answers, MSG_DONTWAIT) > 0) {
    }
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns writing to a closed socket into an error instead of SIGPIPE; a partial
    // write counts as a failure.
    return m_socket >= 0 && ::send(m_socket, line.data(), line.size(), MSG_NOSIGNAL) ==
                                static_cast<ssize_t>(line.size());
}

std::vector<std::string> headlessVlcArguments(const std::filesystem::path& socketPath,
                                              bool withPlugin)
{
    // With the plug-in, VLC loads the Rivelle interface next to the oldrc remote control; both
    // outputs are dummies.
    return {"vlc",
            "-I",
            "dummy",
            withPlugin ? "--extraintf=Rivelle:oldrc" : "--extraintf=oldrc",
            "--rc-unix=" + socketPath.string(),
            "--rc-fake-tty",
            "--vout=dummy",
            "--aout=dummy",
            "--no-video-title-show"};
}

std::vector<std::string> headlessMpvArguments(const std::filesystem::path& socketPath,
                                              const std::filesystem::path& pluginFile,
                                              const std::string& audioOutput)
{
    std::vector<std::string> arguments = {"mpv",
                                          "--no-config",
                                          "--idle=yes",
                                          "--vo=null",
                                          "--ao=" + audioOutput,
                                          "--no-terminal",
                                          "--input-ipc-server=" + socketPath.string()};
    // An empty pluginFile starts mpv without any script.
    if (!pluginFile.empty())
        arguments.push_back("--script=" + pluginFile.string());
    return arguments;
}

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Each argument must already be JSON text, e.g. jsonString("stop") gives {"command": ["stop"]}.
std::string mpvCommand(const std::vector<std::string>& jsonArguments)
{
    std::string line = "{\"command\": [";
    for (std::size_t i = 0; i < jsonArguments.size(); ++i)
        line += (i ? ", " : "") + jsonArguments[i];
    return line + "]}";
}

// Wraps the text in single quotes and writes each quote inside as '\'' , e.g. it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int runCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    // Returns the command's exit status, or -1 if system failed or the shell did not exit
    // normally, e.g. was killed by a signal.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeClip(const std::filesystem::path& path, int seconds, const std::string& size)
{
    // A test pattern at 25 frames per second and a 440 Hz tone at 48 kHz, both cut to the given
    // length by -t.
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + size +
        ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + std::to_string(seconds) +
        " -c:v libx264 -pix_fmt yuv420p -c:a aac " + shellQuoted(path.string());
    if (runCommand(command) == 0)
        return true;
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
}

} // namespace Ride
