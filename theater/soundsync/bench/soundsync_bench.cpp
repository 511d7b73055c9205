// The sound follower's figures: how fast a soundtrack is analysed (a movie file when one is
// given, generated sound otherwise) and what that makes of a 2-hour movie, how long a search of
// the whole soundtrack takes, what following a lock costs per second of sound, and how close
// the locks are on generated excerpts. Run by scripts/bench-sound-analysis.
//   soundsync_bench [MOVIE]
#include "soundsync/analysis_cache.h"
#include "soundsync/matcher.h"
#include "synthetic_sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

using namespace SoundSync;
using Clock = std::chrono::steady_clock;

namespace {

// Uses the steady clock, so a change of the wall clock during a measurement cannot skew it.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes the vector by value so that sorting leaves the caller's copy alone. The index is p * n cut
// down and kept below n: 20 values with p 0.95 give index 19, the largest; p 0.5 gives index 10.
// Empty input gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    constexpr double TwoHours = 7200;
    // A movie argument adds a real decode and a cache round trip; the generated-sound figures
    // follow either way.
    if (argc > 1) {
        // Fresh into an empty cache folder (the file written included), then the cache's hit.
        const std::filesystem::path cacheFolder =
            std::filesystem::temp_directory_path() / "soundsync_bench_cache";
        // Removing the folder first makes the first call a certain miss, so its time covers
        // decoding, analysis and writing the file.
        std::filesystem::remove_all(cacheFolder);
        std::atomic<bool> cancel{false};
        auto start = Clock::now();
        const CachedAnalysis fresh =
            analyzeSoundtrackCached(argv[1], cacheFolder.string(), nullptr, cancel);
        const double took = secondsSince(start);
        const Analysis& analysis = fresh.analysis;
        if (analysis.status != Analysis::Status::Sound) {
            std::fprintf(stderr, "soundsync_bench: %s: %s\n", argv[1],
                         analysis.error.empty() ? "no sound" : analysis.error.c_str());
            return 1;
        }
        // Frames times FrameMs (16) is the length of sound: 225000 frames are 3600 s. The two-hour
        // figure scales the measured time by 7200 / that, so 30 s for 3600 s becomes 60 s.
        const double soundSeconds = double(analysis.features.frameCount()) * FrameMs / 1000.0;
        std::printf("analysis of %s: %.1f s of sound in %.2f s (%.0fx real time); a 2-hour movie: "
                    "%.1f s (goal <= 60 s)\n",
                    argv[1], soundSeconds, took, soundSeconds / took,
                    took * TwoHours / soundSeconds);
        // The same path and folder again: fromCache tells whether the file just written was found.
        start = Clock::now();
        const CachedAnalysis hit =
            analyzeSoundtrackCached(argv[1], cacheFolder.string(), nullptr, cancel);
        const double hitSeconds = secondsSince(start);
        std::error_code ignored;
        std::uintmax_t cacheBytes = 0;
        // Errors go to `ignored` instead of throwing.
        for (const auto& file : std::filesystem::directory_iterator(cacheFolder, ignored))
            cacheBytes += file.file_size(ignored);
        std::printf("the same from the cache: %.3f s (%s, a file of %.1f MB; goal well under a "
                    "second)\n",
                    hitSeconds, hit.fromCache ? "hit" : "MISSED", double(cacheBytes) / 1e6);
        // Only the fresh call's problems are printed; those of the second call are not.
        for (const std::string& problem : fresh.problems)
            std::printf("cache: %s\n", problem.c_str());
        std::filesystem::remove_all(cacheFolder);
    }

    // 20 minutes generated with seed 1 at SampleRate, so these figures include no decoding.
    const double movieSeconds = 1200;
    const std::vector<float> sound = Testing::syntheticSoundtrack(movieSeconds, 1, SampleRate);
    auto start = Clock::now();
    const Features movie = extractFeatures(sound);
    const double extractSeconds = secondsSince(start);
    std::printf("features of %.0f s of generated sound (8 kHz mono, no decode): %.2f s; a 2-hour "
                "movie: %.1f s\n",
                movieSeconds, extractSeconds, extractSeconds * TwoHours / movieSeconds);

    // Five seconds from a different seed (77), mixed under the excerpts in the third variant.
    const std::vector<float> other = Testing::syntheticSoundtrack(5, 77, SampleRate);
    // A fixed seed, so each run picks the same excerpt starts.
    std::mt19937 random(5);
    const std::size_t heardSamples = 3 * SampleRate;
    struct Variant
    {
        const char* what;
        float gain;
        float otherGain;
    };
    // Each variant takes 20 random 3 s excerpts and searches the whole 1200 s for each. Here gain
    // scales the excerpt and otherGain the mixed sound; 0.5 is about -6 dB.
    for (const Variant& v : {Variant{"as played", 1.0f, 0}, Variant{"at 20 % volume", 0.2f, 0},
                             Variant{"other sound at -6 dB over it", 1.0f, 0.5f}}) {
        std::vector<double> errorsMs;
        int locks = 0, wrong = 0, tries = 0;
        double searchSeconds = 0;
        for (int i = 0; i < 20; ++i) {
            // The start stays below size - heardSamples, so the 24000-sample excerpt always fits.
            const std::size_t from = random() % (sound.size() - heardSamples);
            const Features heard = extractFeatures(
                Testing::excerpt(sound, from, heardSamples, v.gain, other, v.otherGain));
            start = Clock::now();
            // Only the search is timed, not the extraction of the heard features.
            const Match m = locate(movie, heard, MatchSettings{});
            searchSeconds += secondsSince(start);
            ++tries;
            if (m.verdict != Match::Verdict::Locked)
                continue;
            ++locks;
            // The true start in ms is from * 1000 / 8000: from 80000 is 10000 ms.
            const double error = std::abs(m.positionMs - double(from) * 1000.0 / SampleRate);
            // A lock more than 50 ms off counts as wrong and stays out of the percentiles.
            if (error > 50)
                ++wrong;
            else
                errorsMs.push_back(error);
        }
        // The average search time is scaled to 2 hours linearly, by 7200 / 1200 = 6.
        std::printf("%-30s locks %d/%d, wrong %d, |error| p50 %.2f ms p95 %.2f ms; a search of "
                    "%.0f s: %.1f ms (2 hours: %.0f ms)\n",
                    v.what, locks, tries, wrong, percentile(errorsMs, 0.5),
                    percentile(errorsMs, 0.95), movieSeconds, searchSeconds * 1000 / tries,
                    searchSeconds * 1000 / tries * TwoHours / movieSeconds);
    }

    // Following a lock: four times a second the last three seconds heard are turned into
    // features and looked for within a second of where the lock expects them.
    const std::size_t from = 300 * SampleRate;
    // An excerpt starting at 300 s (sample 2400000), heard unchanged.
    const std::vector<float> heardSound = Testing::excerpt(sound, from, heardSamples, 1.0f);
    const int rounds = 200;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        // Extracting inside the loop makes each round cost what a live check costs.
        const Features heard = extractFeatures(heardSound);
        const Match m =
            locate(movie, heard, MatchSettings{}, std::int64_t(from / HopSamples), 1000 / FrameMs);
        if (m.verdict != Match::Verdict::Locked)
            std::fprintf(stderr, "soundsync_bench: the followed lock was lost\n");
    }
    // Seconds per check times 4 checks a second times 100 is the share of one core: 5 ms a check
    // is 2 %.
    const double perRound = secondsSince(start) / rounds;
    std::printf("following a lock (4 checks a second): %.2f ms a check, %.2f %% of a core (goal "
                "<= 10 %%)\n",
                perRound * 1000, perRound * 4 * 100);
    return 0;
}
