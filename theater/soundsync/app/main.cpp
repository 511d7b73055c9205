// Follows whatever player plays a movie by listening to what the machine plays, and publishes
// the playback record a player's plug-in would (player name "Soundtrack"), so Rivelle follows it.
//   sound_follow MOVIE [--sound-source NAME] [--name BLOCK]
// Prints each state change; ends (publishing the closing record) on Ctrl+C or SIGTERM.
#include "media/media_data.h"
#include "media/media_uri.h"
#include "ostra/clock.h"
#include "ostra/process_info.h"
#include "ostra/shared_memory.h"
#include "ostra/sound_capture.h"
#include "soundsync/analysis_cache.h"
#include "soundsync/tracker.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

using namespace SoundSync;

namespace {

constexpr std::size_t BlockSamples = SampleRate / 20; // 50 ms
constexpr std::size_t HeardSamples = 3 * SampleRate;
constexpr int BlocksPerCheck = 5; // a check every 250 ms
constexpr double MinHeardMs = 1500;
constexpr std::uint32_t WriteTimeoutMs = 50;
// The server's latency figure is trusted once consecutive blocks' play times advance by their
// length (right after the start it counts a backlog that is not there).
constexpr double SettledWithinMs = 15;
constexpr int SettledBlocks = 10;

volatile std::sig_atomic_t g_stop = 0;

const char* stateName(FollowState state)
{
    switch (state) {
    case FollowState::Listening:
        return "Listening";
    case FollowState::Playing:
        return "Locked";
    case FollowState::Paused:
        return "Paused";
    case FollowState::Lost:
        return "Lost";
    }
    return "?";
}

std::uint8_t recordState(FollowState state)
{
    switch (state) {
    case FollowState::Playing:
        return PlayerPlaying;
    case FollowState::Paused:
    case FollowState::Lost:
        return PlayerPaused;
    case FollowState::Listening:
        break;
    }
    return PlayerOpening;
}

bool blockSilent(const std::vector<float>& block)
{
    double sum = 0;
    for (float s : block)
        sum += double(s) * s;
    return toLevel(sum / double(block.size())) <= (SilenceDb - LevelFloorDb) * LevelStepsPerDb;
}

int usage(const char* problem)
{
    std::fprintf(stderr,
                 "sound_follow: %s\nusage: sound_follow MOVIE [--sound-source NAME] [--name "
                 "BLOCK]\n",
                 problem);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string movie, source, blockName = kMediaDataBlockName;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--sound-source" || arg == "--name") && i + 1 < argc)
            (arg == "--name" ? blockName : source) = argv[++i];
        else if (movie.empty() && arg.rfind("--", 0) != 0)
            movie = arg;
        else
            return usage(("unknown argument " + arg).c_str());
    }
    if (movie.empty())
        return usage("no movie given");

    std::printf("Analysing %s\n", movie.c_str());
    std::fflush(stdout);
    std::atomic<bool> cancel{false};
    const CachedAnalysis cached =
        analyzeSoundtrackCached(movie, defaultAnalysisCacheFolder(), nullptr, cancel);
    for (const std::string& problem : cached.problems)
        std::fprintf(stderr, "sound_follow: %s\n", problem.c_str());
    const Analysis& analysis = cached.analysis;
    if (analysis.status != Analysis::Status::Sound) {
        std::fprintf(stderr, "sound_follow: %s: %s\n", movie.c_str(),
                     analysis.error.empty() ? "it has no sound" : analysis.error.c_str());
        return 1;
    }
    std::string error;
    const auto capture = Ostra::openSoundCapture(source, SampleRate, error);
    if (!capture) {
        std::fprintf(stderr, "sound_follow: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });

    Ostra::SharedMemory<MediaData> block(blockName, Ostra::CreateOrOpen);
    MediaData record;
    record.processId = Ostra::currentProcessId();
    copyMediaText(record.playerName, "Soundtrack");
    copyMediaTextMarkingCut(record.uri, mediaUri(movie, std::filesystem::current_path().string()));
    copyMediaText(record.name, mediaName(movie));
    record.duration = std::int64_t(analysis.features.frameCount()) * FrameMs;
    const auto publish = [&](std::uint8_t state, double positionMs) {
        record.state = state;
        record.time = std::int64_t(positionMs * 1000);
        record.timestamp = nextMediaTimestamp(record.timestamp, std::int64_t(Ostra::now()));
        if (!block.write(record, WriteTimeoutMs))
            std::fprintf(stderr, "sound_follow: the playback record could not be written\n");
    };
    publish(PlayerPluginLoading, 0);
    publish(PlayerOpening, 0);
    std::printf("Listening\n");
    std::fflush(stdout);

    Tracker tracker(analysis.features);
    std::deque<float> heard;
    std::vector<float> samples(BlockSamples), excerpt;
    double lastPlayedMs = -1;
    int settled = 0, blocks = 0;
    double silentTailMs = 0;
    std::size_t sinceSilence = 0; // samples heard since the last silence long enough for a pause
    FollowState shown = FollowState::Listening;
    while (!g_stop) {
        if (!capture->read(samples.data(), samples.size())) {
            std::fprintf(stderr, "sound_follow: %s\n", capture->error().c_str());
            break;
        }
        const double playedMs =
            double(Ostra::now(true)) / 1000.0 - double(capture->latencyUs()) / 1000.0;
        const double step = playedMs - lastPlayedMs;
        settled = std::abs(step - 50.0) <= SettledWithinMs ? settled + 1 : 0;
        lastPlayedMs = playedMs;
        silentTailMs = blockSilent(samples) ? silentTailMs + 50.0 : 0;
        sinceSilence =
            silentTailMs >= TrackerSettings{}.pauseAfterMs ? 0 : sinceSilence + BlockSamples;
        heard.insert(heard.end(), samples.begin(), samples.end());
        while (heard.size() > HeardSamples)
            heard.pop_front();
        // A silence just long enough for a pause is checked at once, not at the next check.
        const bool pauseDue = silentTailMs == TrackerSettings{}.pauseAfterMs;
        if ((++blocks % BlocksPerCheck != 0 && !pauseDue) || settled < SettledBlocks)
            continue;

        // Silence before the sound (the player has only just started) is left out, so the
        // first lock need not wait until three seconds of the movie have played.
        auto from = heard.begin();
        while (std::size_t(heard.end() - from) > BlockSamples &&
               std::all_of(from, from + BlockSamples, [](float v) { return std::abs(v) < 1e-3f; }))
            from += BlockSamples;
        // Not playing: the sound before a silence (a pause, a stop) is not where the sound after
        // it plays, so a lock comes from the sound since.
        if (tracker.state() != FollowState::Playing && sinceSilence < heard.size())
            from = std::max(from, heard.end() - std::ptrdiff_t(sinceSilence));
        const double heardMs = double(heard.end() - from) * 1000.0 / SampleRate;
        if (heardMs < MinHeardMs)
            continue;
        excerpt.assign(from, heard.end());
        const Features features = extractFeatures(excerpt);
        const SearchPlan plan = tracker.plan(playedMs, heardMs);
        Observation o;
        o.heardEndMs = playedMs;
        o.heardMs = heardMs;
        o.silentTailMs = silentTailMs;
        o.match = locate(analysis.features, features, MatchSettings{}, plan.near ? plan.frame : -1,
                         plan.radiusFrames);
        if (o.match.verdict != Match::Verdict::Locked && (plan.near || heardMs > MinHeardMs)) {
            // After a seek the heard sound holds both sides of it: the last part alone may be
            // from after it. A near search that finds nothing may have missed a seek too.
            const double recentMs = std::min(heardMs, MinHeardMs);
            excerpt.assign(heard.end() - std::ptrdiff_t(recentMs * SampleRate / 1000), heard.end());
            const Match recent =
                locate(analysis.features, extractFeatures(excerpt), MatchSettings{});
            if (recent.verdict == Match::Verdict::Locked) {
                o.heardMs = recentMs;
                o.match = recent;
            }
        }
        tracker.observe(o);
        const double nowMs = double(Ostra::now(true)) / 1000.0;
        publish(recordState(tracker.state()), tracker.positionMs(nowMs));
        if (tracker.state() != shown) {
            shown = tracker.state();
            const auto seconds = std::int64_t(tracker.positionMs(nowMs) / 1000);
            std::printf("%s at %lld:%02lld\n", stateName(shown), (long long)(seconds / 60),
                        (long long)(seconds % 60));
            std::fflush(stdout);
        }
    }
    publish(PlayerPluginClosing, 0);
    return 0;
}
