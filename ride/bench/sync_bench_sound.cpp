// The sync bench's rounds with a real player that has nothing of ours in it (see soundBench).
#include "sync_bench_common.h"

#include <memory>
#include <sstream>

namespace SyncBench {

namespace {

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

} // namespace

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

} // namespace SyncBench
