// The decoder on small generated movies: a tone at 0.5, silence, a tone at 0.9 (a second
// each), through the AAC decoder's planar float and through the resampler (16-bit WAV); a movie
// without sound; files that are not movies.
#include "waveform/soundtrack_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace Waveform;
using Status = SoundtrackResult::Status;

namespace {

SoundtrackResult read(const std::string& path, std::vector<int>* progress = nullptr)
{
    std::atomic<bool> cancel{false};
    return readSoundtrack(
        path,
        [progress](int percent) {
            if (progress)
                progress->push_back(percent);
        },
        cancel);
}

} // namespace

TEST(SoundtrackReader, ThePeaksOfEachSecondAreTheTonesThatPlayThere)
{
    struct File
    {
        const char* name;
        double tolerance; // AAC rings a little above the tone
    };
    for (const File& file : {File{"tone.mp4", 0.08}, File{"tone.wav", 0.002}}) {
        const char* name = file.name;
        SCOPED_TRACE(name);
        std::vector<int> progress;
        const SoundtrackResult result = read(std::string(WAVE_FIXTURES "/") + name, &progress);
        ASSERT_EQ(result.status, Status::Sound) << result.error;
        const Envelope& envelope = result.envelope;
        EXPECT_NEAR(envelope.durationMs(), 3000, 40);
        struct Second
        {
            std::int64_t fromBucket;
            double peak; // of the tone there
        };
        // Away from the edges between the seconds, where a codec's filters ring.
        for (const Second& s : {Second{5, 0.5}, Second{105, 0.0}, Second{205, 0.9}}) {
            for (std::int64_t bucket = s.fromBucket; bucket < s.fromBucket + 90; ++bucket) {
                Peak p;
                ASSERT_TRUE(envelope.peak(bucket, bucket + 1, p));
                ASSERT_NEAR(p.high / 32767.0, s.peak, file.tolerance) << "bucket " << bucket;
                ASSERT_NEAR(p.low / 32767.0, -s.peak, file.tolerance) << "bucket " << bucket;
            }
        }
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 100);
    }
}

TEST(SoundtrackReader, AMovieWithoutSoundAndFilesThatAreNotMoviesAreToldApart)
{
    EXPECT_EQ(read(WAVE_FIXTURES "/silent.mp4").status, Status::NoSound);

    const std::string text = testing::TempDir() + "not_a_movie.mp4";
    std::ofstream(text) << "this is not a movie\n";
    const std::string truncated = testing::TempDir() + "truncated.mp4";
    {
        std::ifstream in(WAVE_FIXTURES "/tone.mp4", std::ios::binary);
        std::string head(600, '\0');
        in.read(&head[0], static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary) << head;
    }
    for (const std::string& path :
         {text, truncated, std::string(WAVE_FIXTURES "/no such file.mp4")}) {
        const SoundtrackResult result = read(path);
        EXPECT_EQ(result.status, Status::Error) << path;
        EXPECT_FALSE(result.error.empty()) << path;
    }
    std::remove(text.c_str());
    std::remove(truncated.c_str());
}

TEST(SoundtrackReader, ACancelledReadStopsWithoutAnEnvelope)
{
    std::atomic<bool> cancel{true};
    const SoundtrackResult result = readSoundtrack(WAVE_FIXTURES "/tone.mp4", nullptr, cancel);
    EXPECT_EQ(result.status, Status::Cancelled);
    EXPECT_EQ(result.envelope.bucketCount(), 0u);
}
