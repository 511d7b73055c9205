// How well the seat keeps time with the sound that the player (VLC or mpv) really plays. The
// player plays its sound into
// the null sink of a private PulseAudio server; the sink's monitor is recorded with monotonic
// time stamps. The clip clicks every 500 ms from 0.3 s on, and its motion path holds a one-sample
// spike at each click. Each click heard is matched with the spike Rivelle sent nearest to it;
// the offset is the spike's middle (halfway between the record that raised it and the one that
// lowered it) minus the click's onset, positive when the seat is behind the sound. Offsets are
// grouped by phase: the start of a movie (from its first click on), steady play, after a pause,
// and after a seek (its first 5 clicks, and the 30 after them, while VLC 3 still resamples). A
// click heard without a spike is missed; a phase whose first spike is a later click's than the
// phase's first click lost the clicks before it ("unheard": no sound, so no offset).
// With --player sound-ffplay, sound-mpv or sound-vlc the player has no plug-in: the sound follower
// (sound_follow) tells Rivelle where the movie is (see soundBench).
// Usage: sync_bench [ROUNDS] [--player vlc|mpv|sound-PLAYER]   (default 4 rounds with VLC; rounds
// alternate two copies of the clip, so each one starts a movie with a motion path load). RIVELLE,
// VLC_PLUGIN_DIR and MPV_PLUGIN_DIR in the environment replace the programs under test (to
// measure another build).
#include "ride_support.h"

#include "ostra/clock.h"
#include "peer_process.h"
#include "sdk/motion_path_file.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_storage_bare.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kClipSeconds = 32;
constexpr int kSampleRate = 48000;
constexpr int kFirstClickMs = 300;
constexpr int kClickPeriodMs = 500;
constexpr int kSeekToS = 12;
// The first click after the seek target, and how many clicks after a seek count as its first ones
// and as the later ones.
constexpr int kFirstClickAfterSeek =
    (kSeekToS * 1000 - kFirstClickMs + kClickPeriodMs - 1) / kClickPeriodMs;
constexpr std::size_t kSeekFirstEvents = 5;
constexpr std::size_t kSeekLaterEvents = 30;
constexpr int kIntervalMs = 10;
// A sample above this belongs to a click (the clicks peak at 26000, 5200 at 20 % volume, and
// other sound played over them at 3600, 4600 with the noise under the clicks); a read with one
// above kSoundLevel holds sound (the noise under the clicks peaks at 980).
constexpr int kClickLevel = 4800;
constexpr int kSoundLevel = 100;
constexpr double kMatchWindowMs =
    250; // half the click period: a farther spike belongs to another click

int fail(const char* what)
{
    std::fprintf(stderr, "sync_bench: %s\n", what);
    return 1;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Picture and a mono PCM sound track (no encoder delay to blur the clicks) in Matroska. With
// noise, quiet white noise (peaks at -30 dBFS, well below the clicks) runs under the clicks: the
// sound follower needs a soundtrack that does not repeat itself every half second.
bool makeClickClip(const fs::path& path, bool withNoise = false)
{
    const std::string clicks =
        "aevalsrc='if(lt(mod(n+" + std::to_string(kClickPeriodMs * 48 - kFirstClickMs * 48) + "," +
        std::to_string(kClickPeriodMs * 48) + "),192),0.8*sin(2*PI*3000*t),0)" +
        (withNoise ? "+0.03*(2*random(0)-1)" : "") + "':s=" + std::to_string(kSampleRate) +
        ":d=" + std::to_string(kClipSeconds);
    return Ride::runCommand(
               "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=" +
               std::to_string(kClipSeconds) + " -f lavfi -i " + Ride::shellQuoted(clicks) +
               " -c:v mjpeg -q:v 8 -c:a pcm_s16le -shortest " + Ride::shellQuoted(path.string())) ==
           0;
}

// Track 0 is 0 except for one sample at each click, which holds 1000 plus the click's number.
bool makeSpikePath(const fs::path& path)
{
    const std::uint32_t count = kClipSeconds * 1000 / kIntervalMs;
    auto storage = SDK::createBareTrackStorage();
    storage->setInterval(kIntervalMs);
    storage->createTrack(0);
    storage->setSampleCount(count);
    std::vector<int> samples(count, 0);
    for (int k = 0, i = kFirstClickMs / kIntervalMs; std::uint32_t(i) < count;
         ++k, i += kClickPeriodMs / kIntervalMs)
        samples[std::size_t(i)] = 1000 + k;
    storage->applyTransformation(SDK::SetTrackDataTransformation(samples, {}), 0);
    return SDK::saveMotionPathFile(QString::fromStdString(path.string()), *storage);
}

// A private sound server with a null sink, run as VLC's user so that VLC may use it.
class SoundServer
{
public:
    explicit SoundServer(const fs::path& runtime)
        : m_socket(runtime / "pulse.sock"),
          m_process(VLC_RUNNER, {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--disable-shm=yes", "--log-level=error",
                                 "-L", "module-null-sink sink_name=bench rate=48000", "-L",
                                 "module-native-protocol-unix socket=" + m_socket.string() +
                                     " auth-anonymous=1"})
    {
        setenv("PULSE_SERVER", ("unix:" + m_socket.string()).c_str(), 1);
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(50ms);
    }
    ~SoundServer() { m_process.kill(SIGTERM); }
    bool ready() const
    {
        return Ride::runCommand("pactl list short sinks 2>/dev/null | grep -q bench") == 0;
    }

private:
    fs::path m_socket;
    TestSupport::PeerProcess m_process;
};

// Records the sink's monitor and finds click onsets on the local monotonic clock. The time of
// sample n is t0 + n / rate, t0 being the lowest (arrival - samples so far / rate) of any read:
// data only ever arrives late, never early.
class MonitorRecorder
{
public:
    MonitorRecorder()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_parec = fork();
        if (m_parec == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execlp("parec", "parec", "-d", "bench.monitor", "--raw", "--format=s16le",
                   "--rate=48000", "--channels=1", "--latency-msec=2", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_parec < 0) {
            close(fds[0]);
            return;
        }
        m_pipe = fdopen(fds[0], "r");
        m_thread = std::thread([this] { run(); });
    }
    ~MonitorRecorder()
    {
        if (m_parec > 0) {
            kill(m_parec, SIGTERM);
            if (m_thread.joinable())
                m_thread.join();
            waitpid(m_parec, nullptr, 0);
        }
        if (m_pipe)
            std::fclose(m_pipe);
    }
    bool ok() const { return m_pipe != nullptr; }
    // Click onsets (us, local monotonic clock).
    std::vector<std::uint64_t> clicks() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::uint64_t> found;
        std::int64_t lastLoud = -kSampleRate;
        for (const std::int64_t sample : m_loud) {
            if (sample - lastLoud > kSampleRate / 10) {
                found.push_back(sampleTimeUs(sample));
                if (std::getenv("SYNC_BENCH_VERBOSE"))
                    std::printf("loud from sample %lld\n", static_cast<long long>(sample));
            }
            lastLoud = sample;
        }
        return found;
    }

    // When the last sound that arrived before untilUs ended (us, local monotonic clock; 0 when
    // none arrived after fromUs).
    std::uint64_t soundEndUs(std::uint64_t fromUs, std::uint64_t untilUs) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto r = m_reads.rbegin(); r != m_reads.rend() && r->arrivedUs > fromUs; ++r)
            if (r->sounding && r->arrivedUs < untilUs)
                return sampleTimeUs(r->endSample - 1);
        return 0;
    }

private:
    void run()
    {
        std::int16_t buffer[256];
        std::int64_t total = 0;
        for (;;) {
            const std::size_t read = std::fread(buffer, sizeof buffer[0], 256, m_pipe);
            const std::uint64_t arrivedUs = Ostra::now(true);
            if (read == 0)
                break;
            std::lock_guard<std::mutex> lock(m_mutex);
            for (std::size_t i = 0; i < read; ++i)
                if (std::abs(int(buffer[i])) > kClickLevel)
                    m_loud.push_back(total + std::int64_t(i));
            const bool sounding = std::any_of(buffer, buffer + read, [](std::int16_t v) {
                return std::abs(int(v)) > kSoundLevel;
            });
            total += std::int64_t(read);
            m_reads.push_back({total, arrivedUs, sounding});
        }
    }

    // Sample n left the sink at most as long before a read as the samples after it last: the
    // tightest of those bounds among the reads of the second around it. The stream may pause
    // (an idle sink), so one origin for the whole recording would not do.
    std::uint64_t sampleTimeUs(std::int64_t n) const
    {
        double best = 1e300;
        for (const Read& r : m_reads) {
            if (r.endSample <= n || r.endSample > n + kSampleRate)
                continue;
            best =
                std::min(best, double(r.arrivedUs) - double(r.endSample - n) * 1e6 / kSampleRate);
        }
        return std::uint64_t(best);
    }

    FILE* m_pipe = nullptr;
    pid_t m_parec = -1;
    mutable std::mutex m_mutex;
    struct Read
    {
        std::int64_t endSample; // samples received once this read was done
        std::uint64_t arrivedUs;
        bool sounding;
    };
    std::vector<Read> m_reads;
    std::vector<std::int64_t> m_loud; // sample numbers above the threshold
    std::thread m_thread;
};

// The private sound server and what the bench records: the sink's monitor, the playback records
// and the positions Rivelle sends.
struct Recording
{
    explicit Recording(const fs::path& runtime) : sound(runtime) {}
    // Why the bench cannot measure (null when it can).
    const char* problem() const
    {
        if (!sound.ready())
            return "the sound server did not come up (pulseaudio, pulseaudio-utils)";
        if (!monitor.ok())
            return "could not record the sink's monitor (parec)";
        return nullptr;
    }

    SoundServer sound;
    MonitorRecorder monitor;
    Ride::PlaybackObserver observer;
    Ride::PositionRecorder recorder;
};

// The middle of each spike Rivelle sent (us) and its value.
std::vector<std::pair<std::uint64_t, int>>
spikes(const std::vector<Ride::Seen<SDK::TelemetryRecord>>& positions)
{
    std::vector<std::pair<std::uint64_t, int>> found;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float value = positions[i].record.downUpMovement;
        if (value < 1000.0f || (i > 0 && positions[i - 1].record.downUpMovement == value))
            continue;
        std::size_t end = i + 1;
        while (end < positions.size() && positions[end].record.downUpMovement == value)
            ++end;
        if (end == positions.size())
            continue;
        found.push_back({(positions[i].localUs + positions[end].localUs) / 2, int(value)});
    }
    return found;
}

// How the bench drives a player through its remote control: one command line each.
struct Player
{
    std::string name;
    std::string pluginDir;
    std::vector<std::string> (*arguments)(const fs::path& socket, const fs::path& plugins);
    std::vector<std::string> (*open)(const fs::path& clip); // drops what was queued before
    std::string pause;
    std::string resume;         // asked first
    std::string resumeFallback; // asked when the player did not answer twice
    std::string seekTo12s;      // kSeekToS
    std::string stop;
    std::string quit;
};

Player vlcPlayer()
{
    // VLC's "pause" toggles; it now and then ignores a toggle, so "play" asks plainly at last.
    return {"VLC",
            envOr("VLC_PLUGIN_DIR", VLC_PLUGIN_DIR),
            [](const fs::path& socket, const fs::path&) {
                std::vector<std::string> arguments = Ride::headlessVlcArguments(socket);
                std::replace(arguments.begin(), arguments.end(), std::string("--aout=dummy"),
                             std::string("--aout=pulse"));
                return arguments;
            },
            [](const fs::path& clip) {
                return std::vector<std::string>{"clear", "add file://" + clip.string()};
            },
            "pause",
            "pause",
            "play",
            "seek " + std::to_string(kSeekToS),
            "stop",
            "quit"};
}

Player mpvPlayer()
{
    using Ride::mpvCommand;
    return {"mpv",
            envOr("MPV_PLUGIN_DIR", MPV_PLUGIN_DIR),
            [](const fs::path& socket, const fs::path& plugins) {
                return Ride::headlessMpvArguments(socket, plugins / MPV_PLUGIN_FILE, "pulse");
            },
            [](const fs::path& clip) {
                return std::vector<std::string>{
                    Ride::mpvCommand({"\"loadfile\"", Ride::jsonString(clip.string())})};
            },
            mpvCommand({"\"set_property\"", "\"pause\"", "true"}),
            mpvCommand({"\"set_property\"", "\"pause\"", "false"}),
            mpvCommand({"\"set_property\"", "\"pause\"", "false"}),
            mpvCommand({"\"seek\"", std::to_string(kSeekToS), "\"absolute\""}),
            mpvCommand({"\"stop\""}),
            mpvCommand({"\"quit\""})};
}

struct Phase
{
    std::vector<double> offsetsMs;
    int missed = 0;
    int unheard = 0;
};

// Clicks heard from fromUs to toUs belong to phase; a window that begins with a known click
// (firstClick >= 0: a movie's start, a seek) checks that none before the first heard is lost, and
// the clicks after the first splitAfter ones belong to laterPhase.
struct Window
{
    std::string phase;
    std::uint64_t fromUs;
    std::uint64_t toUs;
    int firstClick = -1;
    std::size_t splitAfter = 0;
    std::string laterPhase;
};

// The spike Rivelle sent nearest to a click heard at clickUs: its offset (ms) and click number,
// or none within half a click period.
struct Match
{
    bool found = false;
    double offsetMs = 0;
    int click = -1;
};

Match nearestSpike(std::uint64_t clickUs, const std::vector<std::pair<std::uint64_t, int>>& sent)
{
    Match match;
    double best = kMatchWindowMs;
    for (const auto& spike : sent) {
        const double offsetMs = (double(spike.first) - double(clickUs)) / 1000.0;
        if (std::fabs(offsetMs) < std::fabs(best)) {
            best = offsetMs;
            match = {true, offsetMs, spike.second - 1000};
        }
    }
    return match;
}

// Matches the clicks heard in each window with the spikes sent and prints each phase's offsets.
void printPhases(const std::vector<Window>& windows, const std::vector<std::uint64_t>& heard,
                 const std::vector<std::pair<std::uint64_t, int>>& sent,
                 const std::vector<std::string>& names)
{
    std::map<std::string, Phase> phases;
    for (const Window& window : windows) {
        std::size_t seen = 0;      // clicks of this window so far
        bool firstMatched = false; // the window's first spike has been checked
        for (const std::uint64_t clickUs : heard) {
            if (clickUs < window.fromUs || clickUs >= window.toUs)
                continue;
            const Match match = nearestSpike(clickUs, sent);
            // After a seek the old position may still sound a little: not part of the seek.
            if (window.firstClick >= 0 && match.found && match.click < window.firstClick &&
                !firstMatched)
                continue;
            if (window.splitAfter > 0 && seen >= window.splitAfter + kSeekLaterEvents)
                break;
            const std::string& name = window.splitAfter > 0 && seen >= window.splitAfter
                                          ? window.laterPhase
                                          : window.phase;
            Phase& phase = phases[name];
            if (match.found && window.firstClick >= 0 && !firstMatched) {
                firstMatched = true;
                phase.unheard += std::max(0, match.click - window.firstClick - int(seen));
            }
            ++seen;
            if (match.found)
                phase.offsetsMs.push_back(match.offsetMs);
            else
                ++phase.missed;
        }
    }

    std::printf("\nclicks heard %zu, spikes sent %zu; offset = motion - sound (positive: the seat "
                "is behind)\n",
                heard.size(), sent.size());
    std::printf("  %-16s %7s %9s %9s %12s %7s %8s\n", "phase", "events", "median", "p95",
                "p95 |offset|", "missed", "unheard");
    for (const std::string& name : names) {
        const Phase& phase = phases[name];
        std::vector<double> absolute(phase.offsetsMs.size());
        std::transform(phase.offsetsMs.begin(), phase.offsetsMs.end(), absolute.begin(),
                       [](double o) { return std::fabs(o); });
        std::printf("  %-16s %7zu %+8.1f %+8.1f %10.1f ms %7d %8d\n", name.c_str(),
                    phase.offsetsMs.size() + std::size_t(phase.missed),
                    percentile(phase.offsetsMs, 0.5), percentile(phase.offsetsMs, 0.95),
                    percentile(absolute, 0.95), phase.missed, phase.unheard);
    }
}

// The sound follower with a real player that has nothing of ours in it: sound_follow listens to
// the null sink's monitor and publishes the playback record Rivelle follows. ffplay has no remote
// control: it is started per round and killed, so it covers the start, steady play and the volume
// only; mpv (JSON IPC) and VLC (its "oldrc" interface, without the Rivelle interface or plug-in
// folder) pause, resume and seek too. The volume is the player's sink input's in the sound
// server, so it is the same for every player.
struct SoundFigures
{
    std::vector<double> startLockMs, resumeLockMs, seekLockMs, pauseSeenMs, pauseAskedMs;
    int volumeDrops = 0;  // records other than playing while the volume was down
    int stateDrops = 0;   // ... or in steady play
    int wrongPlaying = 0; // playing records before the lock (somewhere else: the sound before)
    int falseLocks = 0;   // playing records while other sound played
    int othersHeard = 0;  // other sounds that played (5 s at least)
    int overDrops = 0;    // records not playing while other sound played over the movie
    double cpuSeconds = 0, lockedSeconds = 0;
};

double cpuSecondsOf(int pid)
{
    const std::string stat = Ride::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return 0;
    // After the name: state, then fields 4..; utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atof(field.c_str());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

bool setSinkInputVolume(const std::string& factor)
{
    return Ride::runCommand("for i in $(pactl list short sink-inputs | cut -f1); do pactl "
                            "set-sink-input-volume \"$i\" " +
                            factor + " || exit 1; done") == 0;
}

void printMs(const char* what, const std::vector<double>& values, const char* goal)
{
    if (values.empty()) {
        std::printf("  %-28s %s\n", what, "not measured");
        return;
    }
    std::printf("  %-28s median %6.0f ms, max %6.0f ms (%zu)   goal %s\n", what,
                percentile(values, 0.5), *std::max_element(values.begin(), values.end()),
                values.size(), goal);
}

int soundBench(const std::string& playerName, int rounds)
{
    const bool ffplay = playerName == "ffplay";
    const std::string rivelle = envOr("RIVELLE", RIVELLE_PATH);
    const std::string follow = envOr("SOUND_FOLLOW", SOUND_FOLLOW_PATH);
    std::printf("player: %s with no plug-in, followed by sound\nRivelle: %s\nsound_follow: %s\n",
                playerName.c_str(), rivelle.c_str(), follow.c_str());
    Ride::Sandbox sandbox(rivelle, VLC_PLUGIN_DIR);
    if (!sandbox.ok())
        return fail("no temporary folder");
    unsetenv("VLC_PLUGIN_PATH"); // VLC loads no module of ours
    const fs::path clip = sandbox.mediaFolder() / "clicks-noise.mkv";
    if (!makeClickClip(clip, true) || !makeSpikePath(fs::path(clip).replace_extension("sph")))
        return fail("could not make the clip and its motion path");
    // Sound that is not the movie's, played while the player is stopped: it must give no
    // position. Another sound (pink noise), and the movie's clicks without the noise under them
    // (another film that shares one sound effect). And other sound over the movie, 6 dB below
    // it (pink noise of -31.5 dBFS against the clip's -25.4 dBFS, the clicks included; 3.5 dB
    // above the noise under the clicks): the place must hold.
    const fs::path others[] = {sandbox.mediaFolder() / "other-pink.wav",
                               sandbox.mediaFolder() / "other-clicks.mkv",
                               sandbox.mediaFolder() / "over-pink.wav"};
    // Its peaks are clipped so that only the clicks count as clicks.
    const auto pinkNoise = [](const fs::path& path, int seed, double amplitude, int seconds) {
        return Ride::runCommand("ffmpeg -loglevel error -y -f lavfi -i anoisesrc=color=pink:seed=" +
                                std::to_string(seed) + ":amplitude=" + std::to_string(amplitude) +
                                ":duration=" + std::to_string(seconds) + " -af " +
                                Ride::shellQuoted("aeval=clip(val(0)\\,-0.11\\,0.11)") + " " +
                                Ride::shellQuoted(path.string())) == 0;
    };
    if (!pinkNoise(others[0], 7, 0.3, 6) || !makeClickClip(others[1]) ||
        !pinkNoise(others[2], 9, 0.14, 3))
        return fail("could not make the other sounds");
    sandbox.shareMedia();
    const fs::path followCopy = sandbox.root() / "install" / "sound_follow";
    fs::copy_file(follow, followCopy, fs::copy_options::overwrite_existing);
    fs::permissions(followCopy, fs::perms::all);

    Recording recording(sandbox.root() / "runtime");
    if (const char* problem = recording.problem())
        return fail(problem);
    MonitorRecorder& monitor = recording.monitor;
    Ride::PlaybackObserver& observer = recording.observer;
    // Rivelle is one per machine: one still running or ending (the last bench's, a test's) refuses
    // this one: try again for a minute.
    std::unique_ptr<TestSupport::PeerProcess> rivelleProcess;
    const auto refusals = [&] {
        const std::string log = Ride::readFile(sandbox.rivelleLog());
        int found = 0;
        for (std::size_t at = log.find("cannot continue"); at != std::string::npos;
             at = log.find("cannot continue", at + 1))
            ++found;
        return found;
    };
    bool up = false;
    for (int attempt = 0; attempt < 20 && !up; ++attempt) {
        rivelleProcess = std::make_unique<TestSupport::PeerProcess>(
            VLC_RUNNER,
            std::vector<std::string>{(sandbox.root() / "install" / "Rivelle").string()});
        for (int waitedMs = 0; waitedMs < 30000 && !up && refusals() <= attempt; waitedMs += 50) {
            up = Ride::readFile(sandbox.rivelleLog()).find("Rivelle exec") != std::string::npos;
            std::this_thread::sleep_for(50ms);
        }
        if (!up)
            std::this_thread::sleep_for(3s);
    }
    if (!up) {
        std::fprintf(stderr, "%s\n", Ride::readFile(sandbox.rivelleLog()).c_str());
        return fail("Rivelle did not come up");
    }
    TestSupport::PeerProcess follower(
        VLC_RUNNER, {followCopy.string(), clip.string(), "--sound-source", "bench.monitor"});
    const int followerPid = int(follower.pid());
    for (std::string line = follower.readLine(60000); line != "Listening";
         line = follower.readLine(60000))
        if (line.empty())
            return fail("sound_follow did not start listening");

    const fs::path socket = sandbox.root() / "rc.sock";
    std::unique_ptr<TestSupport::PeerProcess> playerProcess;
    std::unique_ptr<Ride::RemoteControl> control;
    Player player{};
    if (playerName == "mpv") {
        player = mpvPlayer();
        playerProcess = std::make_unique<TestSupport::PeerProcess>(
            VLC_RUNNER, Ride::headlessMpvArguments(socket, {}, "pulse"));
    } else if (playerName == "vlc") {
        player = vlcPlayer();
        std::vector<std::string> arguments = Ride::headlessVlcArguments(socket, false);
        std::replace(arguments.begin(), arguments.end(), std::string("--aout=dummy"),
                     std::string("--aout=pulse"));
        playerProcess = std::make_unique<TestSupport::PeerProcess>(VLC_RUNNER, arguments);
    }
    if (playerProcess) {
        control = std::make_unique<Ride::RemoteControl>(socket);
        if (!control->connected())
            return fail("the player's remote control did not come up");
    }
    const auto start = [&] {
        if (ffplay)
            playerProcess = std::make_unique<TestSupport::PeerProcess>(
                VLC_RUNNER, std::vector<std::string>{"ffplay", "-nodisp", "-autoexit", "-nostats",
                                                     "-loglevel", "error", clip.string()});
        else
            for (const std::string& line : player.open(clip))
                control->send(line);
    };
    const auto stop = [&] {
        if (ffplay)
            playerProcess.reset();
        else
            control->send(player.stop);
    };

    // The follower's first record after afterUs that satisfies the predicate (given the record
    // and when the bench saw it), when the bench saw it (us).
    const auto waitFor = [&](std::uint64_t afterUs, auto predicate,
                             std::chrono::milliseconds timeout = 10s) -> std::uint64_t {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            for (const auto& seen : observer.records())
                if (int(seen.record.processId) == followerPid && seen.localUs > afterUs &&
                    predicate(seen.record, seen.localUs))
                    return seen.localUs;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    };
    // The follower's records from fromUs to toUs in the given state (playing) or not in it.
    const auto count = [&](std::uint64_t fromUs, std::uint64_t toUs, bool playingOnes) {
        int found = 0;
        for (const auto& seen : observer.records())
            if (int(seen.record.processId) == followerPid && seen.localUs > fromUs &&
                seen.localUs < toUs && (seen.record.state == PlayerPlaying) == playingOnes)
                ++found;
        return found;
    };
    const auto drops = [&](std::uint64_t fromUs, std::uint64_t toUs) {
        return count(fromUs, toUs, false);
    };
    const auto us = [](std::uint64_t fromUs, std::uint64_t toUs) {
        return (double(toUs) - double(fromUs)) / 1000.0;
    };
    // A lock counts when it is where the movie is: at most the time since the player was asked
    // to play from startMs on, and at most a second less (the player's own start). A lock on
    // the sound from before a seek, a pause or a stop is not one.
    const auto lockedFrom = [&](double startMs, std::uint64_t askedUs) {
        return [=](const MediaData& r, std::uint64_t seenUs) {
            const double expectedMs = startMs + us(askedUs, seenUs);
            const double timeMs = double(r.time) / 1000.0;
            return r.state == PlayerPlaying && timeMs <= expectedMs + 50 &&
                   timeMs >= expectedMs - 1000;
        };
    };

    // The first sound of a fresh server starts late and drops its first second or so.
    start();
    std::this_thread::sleep_for(2500ms);
    stop();
    std::this_thread::sleep_for(1500ms);

    // Plays one of the other sounds beside whatever plays (at most 6 s), and waits for its end.
    const auto playOther = [](const fs::path& other) {
        Ride::runCommand("timeout 6 ffplay -nodisp -autoexit -nostats -loglevel error " +
                         Ride::shellQuoted(other.string()));
    };

    SoundFigures figures;
    std::vector<Window> windows;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d of %d...\n", round + 1, rounds);
        std::fflush(stdout);
        const std::uint64_t beginUs = Ostra::now(true);
        start();
        const std::uint64_t lockUs = waitFor(beginUs, lockedFrom(0, beginUs));
        if (!lockUs)
            return fail("the follower did not lock after the start");
        figures.startLockMs.push_back(us(beginUs, lockUs));
        figures.wrongPlaying += count(beginUs, lockUs, true);
        const double cpuBefore = cpuSecondsOf(followerPid);
        std::this_thread::sleep_for(5000ms);
        const std::uint64_t volumeUs = Ostra::now(true);
        if (!setSinkInputVolume("0.2"))
            return fail("could not turn the player's volume down (pactl)");
        std::this_thread::sleep_for(3000ms);
        setSinkInputVolume("1.0");
        const std::uint64_t volumeEndUs = Ostra::now(true);
        figures.cpuSeconds += cpuSecondsOf(followerPid) - cpuBefore;
        figures.lockedSeconds += us(lockUs, volumeEndUs) / 1000.0;
        figures.volumeDrops += drops(volumeUs, volumeEndUs + 500000);
        figures.stateDrops += drops(lockUs, volumeUs);
        windows.push_back({"start", lockUs, lockUs + 2500000});
        windows.push_back({"steady", lockUs + 2500000, volumeUs});
        windows.push_back({"volume 20 %", volumeUs, volumeEndUs});
        const std::uint64_t overUs = Ostra::now(true);
        playOther(others[2]);
        const std::uint64_t overEndUs = Ostra::now(true);
        figures.overDrops += drops(overUs, overEndUs + 500000);
        windows.push_back({"other at -6 dB", overUs, overEndUs});
        if (ffplay) {
            stop();
            std::this_thread::sleep_for(1500ms);
            continue;
        }
        std::this_thread::sleep_for(1500ms);
        const std::uint64_t pauseAskedUs = Ostra::now(true);
        windows.push_back({"steady", overEndUs, pauseAskedUs});
        control->send(player.pause);
        // Where the follower says it stopped: the lock after the resume is to go on from there
        // (the clicks after it check the place).
        double pausedAtMs = 0;
        const std::uint64_t pausedUs =
            waitFor(pauseAskedUs, [&](const MediaData& r, std::uint64_t) {
                pausedAtMs = double(r.time) / 1000.0;
                return r.state == PlayerPaused;
            });
        if (!pausedUs)
            return fail("the follower did not see the pause");
        figures.pauseAskedMs.push_back(us(pauseAskedUs, pausedUs));
        if (const std::uint64_t soundEndUs = monitor.soundEndUs(pauseAskedUs, pausedUs))
            figures.pauseSeenMs.push_back(us(soundEndUs, pausedUs));
        std::this_thread::sleep_for(1500ms);
        const std::uint64_t resumeAskedUs = Ostra::now(true);
        control->send(player.resume);
        const std::uint64_t resumedUs =
            waitFor(resumeAskedUs, lockedFrom(pausedAtMs, resumeAskedUs));
        if (!resumedUs)
            return fail("the follower did not lock after the pause");
        figures.resumeLockMs.push_back(us(resumeAskedUs, resumedUs));
        figures.wrongPlaying += count(resumeAskedUs, resumedUs, true);
        std::this_thread::sleep_for(3000ms);
        const std::uint64_t seekAskedUs = Ostra::now(true);
        windows.push_back({"after pause", resumedUs, resumedUs + 1600000});
        windows.push_back({"steady", resumedUs + 1600000, seekAskedUs});
        figures.stateDrops += drops(resumedUs, seekAskedUs);
        control->send(player.seekTo12s);
        const std::uint64_t soughtUs =
            waitFor(seekAskedUs, lockedFrom(kSeekToS * 1000, seekAskedUs));
        if (!soughtUs)
            return fail("the follower did not lock after the seek");
        figures.seekLockMs.push_back(us(seekAskedUs, soughtUs));
        std::this_thread::sleep_for(8000ms);
        const std::uint64_t stopAskedUs = Ostra::now(true);
        windows.push_back({"after seek", soughtUs, stopAskedUs});
        figures.stateDrops += drops(soughtUs, stopAskedUs);
        stop();
        std::this_thread::sleep_for(1500ms);
    }
    for (const fs::path& other : {others[0], others[1]}) {
        const std::uint64_t fromUs = Ostra::now(true);
        playOther(other);
        std::this_thread::sleep_for(1000ms);
        figures.falseLocks += count(fromUs, Ostra::now(true), true);
        figures.othersHeard += monitor.soundEndUs(fromUs, Ostra::now(true)) > fromUs + 5000000;
    }
    if (control)
        control->send(player.quit);
    playerProcess.reset();
    std::this_thread::sleep_for(500ms);

    printPhases(windows, monitor.clicks(), spikes(recording.recorder.records()),
                {"start", "steady", "volume 20 %", "other at -6 dB", "after pause", "after seek"});
    std::printf("\nfollower (%s; times from the request to the record):\n", playerName.c_str());
    printMs("lock after the start", figures.startLockMs, "<= 3000 ms");
    printMs("lock after a resume", figures.resumeLockMs, "<= 3000 ms");
    printMs("lock after a seek to 12 s", figures.seekLockMs, "<= 3000 ms");
    printMs("pause seen, from sound end", figures.pauseSeenMs, "<= 500 ms");
    printMs("pause seen, from request", figures.pauseAskedMs, "-");
    std::printf("  %-28s %d (steady), %d (volume 20 %%), %d (other sound at -6 dB)   goal 0\n",
                "records not playing", figures.stateDrops, figures.volumeDrops, figures.overDrops);
    std::printf("  %-28s %d (after a start or resume, before the lock)\n",
                "playing records elsewhere", figures.wrongPlaying);
    std::printf("  %-28s %d (pink noise, the clicks alone: 6 s each, %d of 2 heard)   goal 0\n",
                "playing on other sound", figures.falseLocks, figures.othersHeard);
    std::printf("  %-28s %.1f %% of a core   goal <= 10 %%\n", "CPU while locked",
                figures.lockedSeconds > 0 ? 100.0 * figures.cpuSeconds / figures.lockedSeconds
                                          : 0.0);
    follower.kill(SIGTERM);
    follower.wait();
    rivelleProcess->kill(SIGTERM);
    rivelleProcess->wait();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 4;
    std::string playerName = "vlc";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--player" && i + 1 < argc)
            playerName = argv[++i];
        else
            rounds = std::atoi(argv[i]);
    }
    if (playerName.rfind("sound-", 0) == 0) {
        const std::string soundPlayer = playerName.substr(6);
        if (rounds >= 1 &&
            (soundPlayer == "ffplay" || soundPlayer == "mpv" || soundPlayer == "vlc"))
            return soundBench(soundPlayer, rounds);
    }
    if (rounds < 1 || (playerName != "vlc" && playerName != "mpv"))
        return fail(
            "usage: sync_bench [ROUNDS >= 1] [--player vlc|mpv|sound-ffplay|sound-mpv|sound-vlc]");
    const Player player = playerName == "mpv" ? mpvPlayer() : vlcPlayer();
    const std::string rivelle = envOr("RIVELLE", RIVELLE_PATH);
    std::printf("player: %s\nRivelle: %s\nplug-in folder: %s\n", player.name.c_str(),
                rivelle.c_str(), player.pluginDir.c_str());
    Ride::Sandbox sandbox(rivelle, player.pluginDir);
    if (!sandbox.ok())
        return fail("no temporary folder");
    const fs::path clips[2] = {sandbox.mediaFolder() / "clicks-a.mkv",
                               sandbox.mediaFolder() / "clicks-b.mkv"};
    for (const fs::path& clip : clips) {
        if (!makeClickClip(clip) || !makeSpikePath(fs::path(clip).replace_extension("sph")))
            return fail("could not make the clip and its motion path");
    }
    sandbox.shareMedia();

    Recording recording(sandbox.root() / "runtime");
    if (const char* problem = recording.problem())
        return fail(problem);
    MonitorRecorder& monitor = recording.monitor;
    Ride::PlaybackObserver& observer = recording.observer;
    Ride::PositionRecorder& recorder = recording.recorder;
    TestSupport::PeerProcess playerProcess(
        VLC_RUNNER, player.arguments(sandbox.root() / "rc.sock", sandbox.root() / "plugins"));
    const std::uint32_t playerPid = std::uint32_t(playerProcess.pid());
    // Rivelle outlives a player that is killed on an early return: end it with the bench.
    struct RivelleReaper
    {
        const Ride::Sandbox& sandbox;
        ~RivelleReaper()
        {
            const int pid = sandbox.rivellePid();
            if (pid > 0 && Ride::readFile("/proc/" + std::to_string(pid) + "/comm") == "Rivelle\n")
                kill(pid, SIGKILL);
        }
    } reaper{sandbox};
    Ride::RemoteControl control(sandbox.root() / "rc.sock");
    if (!control.connected() || !sandbox.waitForRivelleLog("Rivelle exec"))
        return fail("the player with the plug-in and Rivelle did not come up");

    // The first record of the player's after afterUs that satisfies the predicate, as VLC stamped
    // it (us).
    const auto waitFor = [&](std::uint64_t afterUs, auto predicate,
                             std::chrono::milliseconds timeout = 10s) -> std::uint64_t {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            for (const auto& seen : observer.records())
                if (seen.record.processId == playerPid &&
                    std::uint64_t(seen.record.timestamp + 1) * 1000 > afterUs &&
                    predicate(seen.record))
                    return std::uint64_t(seen.record.timestamp) * 1000;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    };
    const auto playing = [](const MediaData& r) {
        return r.state == PlayerPlaying && r.rate == 1.0f;
    };

    // The first sound of a fresh server starts late and drops its first second or so: play a
    // little before measuring.
    {
        const std::uint64_t beginUs = Ostra::now(true);
        for (const std::string& line : player.open(clips[1]))
            control.send(line);
        if (!waitFor(beginUs, playing))
            return fail("no playing record");
        std::this_thread::sleep_for(2500ms);
        control.send(player.stop);
        std::this_thread::sleep_for(700ms);
    }
    std::vector<Window> windows;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d of %d...\n", round + 1, rounds);
        std::fflush(stdout);
        const std::uint64_t beginUs = Ostra::now(true);
        for (const std::string& line : player.open(clips[round % 2]))
            control.send(line);
        const std::uint64_t playUs = waitFor(beginUs, playing);
        if (!playUs)
            return fail("no playing record");
        std::this_thread::sleep_for(5000ms);
        // A player may ignore a request: ask again (at last plainly) until it answers.
        const auto ask = [&](const std::string& command, const std::string& fallback,
                             auto predicate) -> std::uint64_t {
            for (int attempt = 0; attempt < 3; ++attempt) {
                const std::uint64_t askedUs = Ostra::now(true);
                control.send(attempt < 2 ? command : fallback);
                if (const std::uint64_t answeredUs = waitFor(askedUs, predicate, 2s))
                    return answeredUs;
            }
            return 0;
        };
        const std::uint64_t pausedUs = ask(
            player.pause, player.pause, [](const MediaData& r) { return r.state == PlayerPaused; });
        std::this_thread::sleep_for(1200ms);
        const std::uint64_t resumedUs = ask(player.resume, player.resumeFallback, playing);
        std::this_thread::sleep_for(3000ms);
        const std::uint64_t seekAskedUs = Ostra::now(true);
        control.send(player.seekTo12s);
        const std::uint64_t soughtUs = waitFor(seekAskedUs, [](const MediaData& r) {
            return r.state == PlayerPlaying && r.time >= kSeekToS * 1000000;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(
            kFirstClickMs + kClickPeriodMs * (kSeekFirstEvents + kSeekLaterEvents) + 300));
        const std::uint64_t stopAskedUs = Ostra::now(true);
        control.send(player.stop);
        std::this_thread::sleep_for(700ms);
        if (!pausedUs || !resumedUs || !soughtUs) {
            std::fprintf(stderr, "sync_bench: paused %d, resumed %d, sought %d\n", pausedUs != 0,
                         resumedUs != 0, soughtUs != 0);
            for (const auto& seen : observer.records())
                std::fprintf(stderr, "  %lld ms: %s\n",
                             static_cast<long long>(seen.record.timestamp),
                             mediaDataText(seen.record).c_str());
            return fail("the player did not pause, resume or seek");
        }
        // The movie's first click may sound before the first playing record arrives.
        windows.push_back({"start", beginUs, playUs + 1000000, 0});
        windows.push_back({"steady", playUs + 1000000, pausedUs});
        windows.push_back({"after pause", resumedUs, resumedUs + 1600000});
        windows.push_back({"steady", resumedUs + 1600000, seekAskedUs});
        // VLC 3 used to play its sound off its own clock for seconds after a seek while it
        // resampled: the first clicks and the later ones are told apart (for mpv too).
        windows.push_back({"after seek 1-5", seekAskedUs, stopAskedUs, kFirstClickAfterSeek,
                           kSeekFirstEvents, "after seek 6-35"});
    }
    control.send(player.quit);
    playerProcess.wait();
    std::this_thread::sleep_for(500ms);

    const std::vector<std::uint64_t> heard = monitor.clicks();
    if (std::getenv("SYNC_BENCH_VERBOSE")) {
        std::printf("origin %llu us\n", static_cast<unsigned long long>(windows[0].fromUs));
        for (const std::uint64_t clickUs : heard)
            std::printf("click at %+.1f ms\n",
                        (double(clickUs) - double(windows[0].fromUs)) / 1000.0);
        for (const auto& seen : observer.records())
            if (seen.record.processId == playerPid)
                std::printf("record at %+.1f ms: %s\n",
                            (double(seen.record.timestamp) * 1000.0 - double(windows[0].fromUs)) /
                                1000.0,
                            mediaDataText(seen.record).c_str());
        // A spike lasts one sample: a sender late by more than that skips it.
        const auto positions = recorder.records();
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (positions[i].localUs - positions[i - 1].localUs > 15000)
                std::printf("positions paused %.1f ms at %+.1f ms\n",
                            double(positions[i].localUs - positions[i - 1].localUs) / 1000.0,
                            (double(positions[i - 1].localUs) - double(windows[0].fromUs)) /
                                1000.0);
        for (const auto& spike : spikes(recorder.records()))
            std::printf("spike %d at %+.1f ms\n", spike.second,
                        (double(spike.first) - double(windows[0].fromUs)) / 1000.0);
    }
    printPhases(windows, heard, spikes(recorder.records()),
                {"start", "steady", "after pause", "after seek 1-5", "after seek 6-35"});
    return heard.empty() ? 1 : 0;
}
