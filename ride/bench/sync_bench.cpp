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
// (sound_follow) tells Rivelle where the movie is (sync_bench_sound.cpp).
// Usage: sync_bench [ROUNDS] [--player vlc|mpv|sound-PLAYER]   (default 4 rounds with VLC; rounds
// alternate two copies of the clip, so each one starts a movie with a motion path load). RIVELLE,
// VLC_PLUGIN_DIR and MPV_PLUGIN_DIR in the environment replace the programs under test (to
// measure another build).
#include "sync_bench_common.h"

#include <cstdlib>
#include <string>

using namespace std::chrono_literals;

using namespace SyncBench;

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
