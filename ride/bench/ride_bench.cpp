// The ride over a long clip in the real VLC with the real Rivelle. At each new playing record
// from VLC (movie time T, seen at local time L by an observer that polls the record block
// without taking its signal), the sample Rivelle sent just before L is compared with T: how far
// Rivelle's extrapolation had drifted from VLC's own clock. Then VLC's CPU use over the same
// playback with and without the plug-in.
// Usage: ride_bench [SECONDS]   (default 60)
#include "ride_support.h"

#include "cpu_time.h"
#include "ostra/clock.h"
#include "peer_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Sorts a copy and picks the nearest rank, rounding half up; with 5 values, p = 0.99 gives index
// 0.99 * 4 + 0.5 = 4.46, so 4 (the largest), and p = 0.5 gives 2.5, so index 2. An empty set
// yields 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// cpuPercent stays -1 until a run has measured it; playedSeconds is the wall time that CPU use is
// divided by.
struct Playthrough
{
    double cpuPercent = -1;
    double playedSeconds = 0;
};

// The return value is meant to be passed straight back from main as the exit status.
int fail(const char* what)
{
    std::fprintf(stderr, "ride_bench: %s\n", what);
    return 1;
}

// Waits for a record of VLC's that satisfies the predicate; the index moves past it.
template <typename Predicate>
bool waitFor(const Ride::PlaybackObserver& observer, std::uint32_t pid, std::size_t& index,
             Predicate predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        const auto records = observer.records();
        // The index is kept between calls, so the next wait only looks at records after the one
        // matched. Records from other processes that it steps over are not looked at again.
        for (; index < records.size(); ++index)
            if (records[index].record.processId == pid && predicate(records[index].record)) {
                ++index;
                return true;
            }
        // Polls every 5 ms. The do-while reads the records at least once, even when the timeout
        // has already passed.
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, so the check below rejects it.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds < 5)
        return fail("usage: ride_bench [SECONDS >= 5]");
    Ride::Sandbox sandbox(RIVELLE_PATH, VLC_PLUGIN_DIR);
    if (!sandbox.ok())
        return fail("no temporary folder");
    const auto clip = sandbox.mediaFolder() / "bench.mp4";
    std::printf("making a %d s clip...\n", seconds);
    if (!Ride::makeClip(clip, seconds, "640x360") ||
        !Ride::makeRamp(MOTIONPATH_PATH, sandbox.mediaFolder() / "bench.sph", seconds * 1000))
        return fail("could not make the clip and its motion path");
    sandbox.shareMedia();

    // With the plug-in, Rivelle following.
    Playthrough with;
    std::vector<Ride::Seen<MediaData>> playback;
    std::vector<Ride::Seen<SDK::TelemetryRecord>> positions;
    std::uint32_t vlcPid = 0;
    {
        Ride::PlaybackObserver observer;
        Ride::PositionRecorder recorder;
        TestSupport::PeerProcess vlc(VLC_RUNNER,
                                     Ride::headlessVlcArguments(sandbox.root() / "rc.sock"));
        vlcPid = std::uint32_t(vlc.pid());
        Ride::RemoteControl control(sandbox.root() / "rc.sock");
        // This one index is shared by the three waits below, so the playing record must come after
        // the loading one and the end record after the playing one.
        std::size_t index = 0;
        if (!control.connected() ||
            !waitFor(
                observer, vlcPid, index,
                [](const MediaData& r) { return r.state == PlayerPluginLoading; }, 10s))
            return fail("VLC with the plug-in did not come up");
        if (!sandbox.waitForRivelleLog("Rivelle exec"))
            return fail("the plug-in did not start Rivelle");
        std::printf("playing with the plug-in and Rivelle...\n");
        control.send("add file://" + clip.string());
        if (!waitFor(
                observer, vlcPid, index,
                [](const MediaData& r) { return r.state == PlayerPlaying; }, 10s))
            return fail("no playing record");
        // CPU is measured from the first playing record to the end record, so the time spent
        // starting up is left out.
        const double cpuStart = TestSupport::processCpuSeconds(unsigned(vlcPid));
        const std::uint64_t startUs = Ostra::now(true);
        const bool ended = waitFor(
            observer, vlcPid, index, [](const MediaData& r) { return r.state == PlayerEnd; },
            std::chrono::seconds(seconds + 30));
        // Percent of one core is CPU seconds over wall seconds: 3 s of CPU over 60 s played gives
        // 5 %. It is worked out before the ended check, but fail returns without using it.
        with.playedSeconds = double(Ostra::now(true) - startUs) / 1e6;
        with.cpuPercent = 100.0 * (TestSupport::processCpuSeconds(unsigned(vlcPid)) - cpuStart) /
                          with.playedSeconds;
        if (!ended)
            return fail("the movie did not end");
        control.send("quit");
        vlc.wait();
        const int rivelle = sandbox.rivellePid();
        // kill with signal 0 only checks that the process exists. This waits up to 100 × 50 ms = 5
        // s for Rivelle to exit after VLC quits.
        for (int i = 0; i < 100 && rivelle > 0 && kill(rivelle, 0) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        // The records are copied out here because the observer and recorder are destroyed at the
        // end of this block.
        playback = observer.records();
        positions = recorder.records();
    }

    // The same playback without the plug-in.
    Playthrough without;
    {
        TestSupport::PeerProcess vlc(
            VLC_RUNNER, Ride::headlessVlcArguments(sandbox.root() / "rc2.sock", false));
        Ride::RemoteControl control(sandbox.root() / "rc2.sock");
        if (!control.connected())
            return fail("VLC without the plug-in did not come up");
        std::printf("playing without the plug-in...\n");
        control.send("add file://" + clip.string());
        std::this_thread::sleep_for(500ms); // opening, as the playing record marks it above
        const double cpuStart = TestSupport::processCpuSeconds(unsigned(vlc.pid()));
        const std::uint64_t startUs = Ostra::now(true);
        // The run without the plug-in lasts as long as the run with it, so the two CPU percentages
        // cover the same span.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uint64_t(with.playedSeconds * 1e6)));
        without.playedSeconds = double(Ostra::now(true) - startUs) / 1e6;
        without.cpuPercent = 100.0 *
                             (TestSupport::processCpuSeconds(unsigned(vlc.pid())) - cpuStart) /
                             without.playedSeconds;
        control.send("quit");
        vlc.wait();
    }

    // Each new playing record against the last sample sent before it was seen.
    std::vector<double> drifts;
    std::size_t playingRecords = 0;
    std::int64_t lastTime = -1;
    for (const auto& seen : playback) {
        const MediaData& r = seen.record;
        // Only normal-speed playing records from the first VLC count. A repeated movie time is
        // skipped, so each new time is compared once.
        if (r.processId != vlcPid || r.state != PlayerPlaying || r.rate != 1.0f ||
            r.time == lastTime)
            continue;
        lastTime = r.time;
        ++playingRecords;
        // lower_bound finds the first sample sent at or after the record was seen, and the one
        // before it is the last sample sent strictly earlier. This relies on positions being in
        // localUs order.
        const auto before =
            std::lower_bound(positions.begin(), positions.end(), seen.localUs,
                             [](const auto& p, std::uint64_t us) { return p.localUs < us; });
        // If no sample was sent before this record, there is nothing to compare it with.
        if (before == positions.begin())
            continue;
        const auto& sent = *(before - 1);
        if (seen.localUs - sent.localUs > 50000)
            continue; // the sender was not running yet (or the machine stalled)
        // The drift in ms is the sample scaled by 10 minus the movie time divided by 1000: a
        // downUpMovement of 100.2 gives 1002, and a time of 1000000 gives 1000, so the drift is
        // +2.
        drifts.push_back(double(sent.record.downUpMovement) * 10.0 - double(r.time) / 1000.0);
    }
    // The median uses the signed drifts so that the sign shows which side leads. The p99 and the
    // maximum use magnitudes.
    std::vector<double> absolute(drifts.size());
    std::transform(drifts.begin(), drifts.end(), absolute.begin(),
                   [](double d) { return std::fabs(d); });
    std::printf("\nride over %.1f s of playback\n", with.playedSeconds);
    std::printf("  playing records from VLC: %zu, compared with a sample sent just before: %zu\n",
                playingRecords, drifts.size());
    std::printf("  position records: %zu\n", positions.size());
    // percentile at 1.0 picks the last sorted value, which is the maximum.
    std::printf("  sample time - VLC time: median %.1f ms, p99 |difference| %.1f ms, max "
                "|difference| %.1f ms "
                "(goal p99 <= 20 ms: %s)\n",
                percentile(drifts, 0.5), percentile(absolute, 0.99), percentile(absolute, 1.0),
                percentile(absolute, 0.99) <= 20.0 ? "met" : "NOT met");
    std::printf("  VLC CPU: %.2f %% with the plug-in, %.2f %% without (of one core)\n",
                with.cpuPercent, without.cpuPercent);
    // The exit status is nonzero when no record could be compared, even if the goal line above was
    // printed.
    return drifts.empty() ? 1 : 0;
}
