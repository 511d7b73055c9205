// The envelope's pyramid against a plain scan, and the accumulator's buckets at sample rates
// whose 10 ms are not whole samples.
#include "waveform/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Waveform;

namespace {

// Reference peak. It starts from the identity for min and max (low 32767, high -32768) and clamps
// the span to the buckets, so an empty span returns that identity.
Peak scan(const std::vector<Peak>& buckets, std::int64_t from, std::int64_t end)
{
    Peak p{32767, -32768};
    for (std::int64_t i = std::max<std::int64_t>(from, 0);
         i < std::min<std::int64_t>(end, static_cast<std::int64_t>(buckets.size())); ++i) {
        p.low = std::min(p.low, buckets[static_cast<std::size_t>(i)].low);
        p.high = std::max(p.high, buckets[static_cast<std::size_t>(i)].high);
    }
    return p;
}

} // namespace

TEST(WaveformEnvelope, EverySpanReadsTheSamePeakAsAScanOfItsBuckets)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(-32767, 32767);
    // 37 * 512 + 3 = 18947 buckets.
    std::vector<Peak> buckets(37 * 512 + 3); // not a whole number of any level's blocks
    for (Peak& p : buckets) {
        const auto a = static_cast<std::int16_t>(level(random));
        // b is scaled down, and min/max order the pair so that low ≤ high in every bucket.
        const auto b = static_cast<std::int16_t>(level(random) / 64);
        p = {std::min(a, b), std::max(a, b)};
    }
    // Sharp single peaks where block edges meet, and at both ends.
    buckets[4095].high = 32767;
    buckets[4096].low = -32767;
    buckets.back().high = 32767;
    const Envelope envelope(buckets);
    ASSERT_EQ(envelope.bucketCount(), buckets.size());

    const std::int64_t n = static_cast<std::int64_t>(buckets.size());
    // The list includes spans starting before 0 and ending past n; peak must clamp them exactly as
    // scan does.
    const std::vector<std::pair<std::int64_t, std::int64_t>> spans = {
        {0, 1},     {0, n},   {4095, 4096}, {4090, 4100}, {7, 4097}, {8, 4096},     {1, n - 1},
        {n - 1, n}, {15, 17}, {63, 65 * 8}, {513, 9000},  {-5, 3},   {n - 2, n + 9}};
    for (const auto& [from, end] : spans) {
        Peak got;
        ASSERT_TRUE(envelope.peak(from, end, got)) << from << ".." << end;
        EXPECT_EQ(got, scan(buckets, from, end)) << from << ".." << end;
    }
    // peak must report true exactly when the random span is non-empty, and then match the scan.
    for (int i = 0; i < 2000; ++i) {
        std::uniform_int_distribution<std::int64_t> at(0, n);
        std::int64_t from = at(random);
        std::int64_t end = at(random);
        if (from > end)
            std::swap(from, end);
        Peak got;
        ASSERT_EQ(envelope.peak(from, end, got), from < end);
        if (from < end) {
            ASSERT_EQ(got, scan(buckets, from, end)) << from << ".." << end;
        }
    }
    Peak unused;
    // Rejected even though end > from, because no bucket lies in the span.
    EXPECT_FALSE(envelope.peak(n, n + 10, unused)) << "past the end";
    EXPECT_FALSE(Envelope().peak(0, 10, unused)) << "no sound";
}

TEST(WaveformEnvelope, SamplesLandInTheBucketOfTheirTime)
{
    struct Case
    {
        int rate;
        std::int64_t frame; // where the single spike is
        std::size_t bucket; // frame * 1000 / rate / 10
    };
    // For example, 44100 Hz frame 441 gives 441000 / 44100 = 10 ms, which is bucket 1, while frame
    // 440 gives 9.97 ms, bucket 0. Likewise 22050 Hz frame 661 gives 29.97 ms, which truncates to
    // 29 and lands in bucket 2.
    const Case cases[] = {{44100, 440, 0}, {44100, 441, 1},    {22050, 220, 0},
                          {22050, 221, 1}, {22050, 661, 2},    {8000, 79, 0},
                          {8000, 80, 1},   {48000, 47999, 99}, {11025, 110250 - 1, 999}};
    for (const Case& c : cases) {
        EnvelopeAccumulator accumulator(c.rate);
        // Fed in uneven chunks, two channels interleaved; the spike is on the second channel.
        std::vector<float> samples(static_cast<std::size_t>(c.frame + 500) * 2, 0.25f);
        samples[static_cast<std::size_t>(c.frame) * 2 + 1] = -1.0f;
        int at = 0;
        const int total = static_cast<int>(samples.size() / 2);
        // Chunk sizes run 1, 4, 13, 40, 121, 364, 72, 217 and so on, so chunk edges fall at
        // varying points inside buckets.
        for (int chunk = 1; at < total; chunk = chunk * 3 % 1021 + 1) {
            const int count = std::min(chunk, total - at);
            // The two channel pointers are one float apart with a stride of 2, which is how
            // interleaved input is described.
            const float* channels[] = {samples.data() + at * 2, samples.data() + at * 2 + 1};
            ASSERT_TRUE(accumulator.add(channels, 2, count, 2));
            at += count;
        }
        const Envelope envelope = accumulator.finish();
        const std::vector<Peak>& buckets = envelope.buckets();
        ASSERT_GT(buckets.size(), c.bucket) << c.rate << " " << c.frame;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            // Every bucket reads {8192, 8192} except the spike's bucket, whose low is -32767, so a
            // spike leaking into a neighbouring bucket fails the check.
            const Peak expected{static_cast<std::int16_t>(i == c.bucket ? -32767 : 8192),
                                static_cast<std::int16_t>(8192)};
            ASSERT_EQ(buckets[i], expected) << c.rate << " " << c.frame << " bucket " << i;
        }
    }
}

TEST(WaveformEnvelope, AGapInTheSoundStaysSilentAndOutOfRangeSamplesAreClamped)
{
    EnvelopeAccumulator accumulator(1000); // ten samples a bucket
    // 2.0 and -3.0 lie outside the float range and must clamp to 32767 and -32767.
    const float loud[] = {2.0f, -3.0f, 0.5f};
    const float* one[] = {loud};
    ASSERT_TRUE(accumulator.add(one, 1, 3, 1));
    // Frames 3 to 34 are a gap, so buckets 1 and 2 stay {0, 0} and the second block lands at
    // frames 35 to 37, in bucket 3.
    accumulator.skipTo(35);
    ASSERT_TRUE(accumulator.add(one, 1, 3, 1));
    accumulator.skipTo(10); // never backwards
    // 35 + 3 frames = 38; the earlier skipTo(10) had no effect.
    EXPECT_EQ(accumulator.framePosition(), 38);
    const Envelope envelope = accumulator.finish();
    const std::vector<Peak> expected = {{-32767, 32767}, {0, 0}, {0, 0}, {-32767, 32767}};
    EXPECT_EQ(envelope.buckets(), expected);
}
