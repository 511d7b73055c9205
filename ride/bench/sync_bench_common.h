#pragma once
// The pieces of the sync bench that the plug-in players' rounds (sync_bench.cpp) and the sound
// follower's rounds (sync_bench_sound.cpp) share: the click clip and its motion path, the private
// sound server, the recording of its monitor, the players' remote-control commands, and the
// matching of clicks heard with the spikes Rivelle sent.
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

namespace SyncBench {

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

inline int fail(const char* what)
{
    std::fprintf(stderr, "sync_bench: %s\n", what);
    return 1;
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

inline std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Picture and a mono PCM sound track (no encoder delay to blur the clicks) in Matroska. With
// noise, quiet white noise (peaks at -30 dBFS, well below the clicks) runs under the clicks: the
// sound follower needs a soundtrack that does not repeat itself every half second.
inline bool makeClickClip(const fs::path& path, bool withNoise = false)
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
inline bool makeSpikePath(const fs::path& path)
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
inline std::vector<std::pair<std::uint64_t, int>>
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

inline Player vlcPlayer()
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

inline Player mpvPlayer()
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

inline Match nearestSpike(std::uint64_t clickUs,
                          const std::vector<std::pair<std::uint64_t, int>>& sent)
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
inline void printPhases(const std::vector<Window>& windows, const std::vector<std::uint64_t>& heard,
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

// The rounds with a real player that has no plug-in (ffplay, mpv or vlc), followed by sound.
int soundBench(const std::string& playerName, int rounds);

} // namespace SyncBench
