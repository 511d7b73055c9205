/*
 * Checks the movement transformations on sample vectors, mostly through a table. Each case builds
 * a transformation over an inclusive SampleIndexRange, applies transformMovement to a copy of its
 * input and compares the result. A second test compares Smooth with a direct in-place window sum
 * over many radii and ranges. A third test feeds degenerate parameters that must run to the end
 * and leave the vector's size unchanged. The last test checks that Clear is the only
 * transformation that changes trigger samples.
 */
#include "sdk/transformations.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace SDK;

namespace {

struct MovementCase
{
    const char* name;
    // A factory instead of an instance, so each case gets a fresh transformation.
    std::function<std::unique_ptr<ITransformation>()> make;
    std::vector<int> input;
    std::vector<int> expected;
};

TEST(Transformations, Examples)
{
    const MovementCase cases[] = {
        {"clear 2..4",
         [] {
             // The range is inclusive: indices 2, 3 and 4 are cleared.
             return std::make_unique<Clear>(SampleIndexRange{2, 4});
         },
         {1, 1, 1, 1, 1},
         {1, 1, 0, 0, 0}},
        {"clear to == length",
         [] {
             // A range whose end equals the length is refused as a whole, so no sample changes,
             // not even 2..4.
             return std::make_unique<Clear>(SampleIndexRange{2, 5});
         },
         {1, 1, 1, 1, 1},
         {1, 1, 1, 1, 1}},
        {"clear from > to",
         [] {
             // A reversed range changes nothing.
             return std::make_unique<Clear>(SampleIndexRange{3, 2});
         },
         {1, 1, 1, 1, 1},
         {1, 1, 1, 1, 1}},
        {"clear negative from",
         [] {
             // A negative start is refused like any other range outside the vector.
             return std::make_unique<Clear>(SampleIndexRange{-1, 2});
         },
         {1, 1, 1},
         {1, 1, 1}},
        {"fade in",
         [] {
             // The factor runs from 0 at index 0 to 1 at index 3 in steps of 1/3, which turns 100
             // into 0, 33, 66 and 100. Index 4 gets 4/3, so 133.
             return std::make_unique<Fade>(SampleIndexRange{0, 4}, std::pair{0, 1});
         },
         {100, 100, 100, 100, 100},
         {0, 33, 66, 100, 133}},
        {"fade out overshoots at to",
         [] {
             // The factor runs from 1 at index 1 to 0 at index 3 in steps of 1/2, giving 90, 45
             // and 0. Index 4 continues to -1/2, so -45, and index 0 lies outside the range.
             return std::make_unique<Fade>(SampleIndexRange{1, 4}, std::pair{1, 0});
         },
         {9, 90, 90, 90, 90},
         {9, 90, 45, 0, -45}},
        {"low pass alpha 1",
         [] {
             // At alpha 1 each sample after the first takes the previous input value: 10, 10, 20.
             return std::make_unique<LowPass>(SampleIndexRange{0, 2}, 1.0);
         },
         {10, 20, 30},
         {10, 10, 20}},
        {"smooth r=1",
         [] {
             // Smoothing works in place and divides by 2r+1 even at the edges. Index 0 is (3+3)/3
             // = 2, index 1 is (2+3+3)/3 = 2 and index 2 is (2+3)/3 = 1.
             return std::make_unique<Smooth>(SampleIndexRange{0, 2}, 1);
         },
         {3, 3, 3},
         {2, 2, 1}},
        {"smooth window reaches outside the range",
         [] {
             // Only index 1 changes, but its window reads indices 0 and 2: (30+0+30)/3 = 20.
             return std::make_unique<Smooth>(SampleIndexRange{1, 1}, 1);
         },
         {30, 0, 30},
         {30, 20, 30}},
        {"smooth r=2 inner",
         [] {
             // The results are (0+0+100+50+0)/5 = 30, then (0+30+50+0+0)/5 = 16, then
             // (30+16+0+0+0)/5 = 9, each using the left neighbours already smoothed.
             return std::make_unique<Smooth>(SampleIndexRange{2, 4}, 2);
         },
         {0, 0, 100, 50, 0, 0, 0},
         {0, 0, 30, 16, 9, 0, 0}},
        {"smooth r=0 keeps",
         [] {
             // Radius 0 divides each sample by 1, which changes nothing.
             return std::make_unique<Smooth>(SampleIndexRange{0, 2}, 0);
         },
         {-7, 8, 9},
         {-7, 8, 9}},
        {"smooth sums wider than 32 bits",
         [] {
             // 3 * INT_MAX fits only in a 64-bit sum; divided by 3 it gives INT_MAX back.
             return std::make_unique<Smooth>(SampleIndexRange{1, 1}, 1);
         },
         {INT_MAX, INT_MAX, INT_MAX},
         {INT_MAX, INT_MAX, INT_MAX}},
        {"vibration clamps",
         [] {
             // The output is clamped, and index 1 comes out at the upper bound 32767.
             return std::make_unique<Vibration>(SampleIndexRange{0, 1}, false, 25.0, 40000.0);
         },
         {5, 5},
         {0, 32767}},
        {"vibration additive clamps low",
         [] {
             // In additive mode the result builds on the existing sample, and -40000 is raised to
             // the lower bound -32767. Index 0 lies outside the range.
             return std::make_unique<Vibration>(SampleIndexRange{1, 1}, true, 25.0, 1.0);
         },
         {0, -40000},
         {0, -32767}},
    };
    for (const MovementCase& c : cases) {
        std::vector<int> samples = c.input;
        c.make()->transformMovement(samples);
        EXPECT_EQ(samples, c.expected) << c.name;
    }
}

TEST(Transformations, SmoothMatchesTheDirectWindowSum)
{
    // The sliding window must give exactly what re-summing each window in place gives.
    std::vector<int> samples(200);
    // Gives values spread over -1000..1000.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>((i * 7919) % 2001) - 1000;
    // Radii 150 and 1000 make windows wider than the vector, so they must be clipped to 0..199.
    for (int radius : {1, 3, 17, 150, 1000}) {
        for (auto range :
             {SampleIndexRange{0, 199}, SampleIndexRange{20, 60}, SampleIndexRange{190, 199}}) {
            std::vector<int> expected = samples;
            // The reference writes into expected as it goes, so later windows see earlier results,
            // and the sliding window must match that.
            for (int i = range.first; i <= range.second; ++i) {
                long long sum = 0;
                for (int k = std::max(0, i - radius); k <= std::min(199, i + radius); ++k)
                    sum += expected[k];
                // Division truncates toward zero, and the divisor stays 2r+1 even where the window
                // is clipped.
                expected[i] = static_cast<int>(sum / (2 * radius + 1));
            }
            std::vector<int> actual = samples;
            Smooth(range, radius).transformMovement(actual);
            EXPECT_EQ(actual, expected) << "radius " << radius << " from " << range.first;
        }
    }
}

TEST(Transformations, DegenerateParametersStayDefined)
{
    // Each of these divides by zero, explodes or overflows somewhere; under UBSan a conversion
    // of NaN or of an out-of-range double to int would abort the test.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::unique_ptr<ITransformation>> transformations;
    transformations.push_back(std::make_unique<Fade>(SampleIndexRange{0, 1}, std::pair{0, 1}));
    transformations.push_back(std::make_unique<Fade>(SampleIndexRange{0, 1}, std::pair{1, 1}));
    transformations.push_back(
        std::make_unique<Fade>(SampleIndexRange{0, 3}, std::pair{INT_MIN, INT_MAX}));
    transformations.push_back(std::make_unique<LowPass>(SampleIndexRange{0, 3}, -0.0001));
    transformations.push_back(std::make_unique<LowPass>(SampleIndexRange{0, 3}, -0.00005));
    transformations.push_back(std::make_unique<LowPass>(SampleIndexRange{0, 3}, nan));
    transformations.push_back(std::make_unique<Smooth>(SampleIndexRange{0, 3}, -1));
    transformations.push_back(std::make_unique<Smooth>(SampleIndexRange{0, 3}, INT_MAX));
    transformations.push_back(std::make_unique<Smooth>(SampleIndexRange{0, 3}, INT_MIN));
    transformations.push_back(std::make_unique<Vibration>(SampleIndexRange{0, 3}, true, nan, 1.0));
    transformations.push_back(std::make_unique<Vibration>(SampleIndexRange{0, 3}, false, inf, inf));
    // Only the size is checked. The values are not pinned, but no step may abort.
    for (const auto& transformation : transformations) {
        std::vector<int> samples{INT_MAX, INT_MIN, 12345, -1};
        transformation->transformMovement(samples);
        EXPECT_EQ(samples.size(), 4u);
    }
    std::vector<int> exploding{1, 2, 3, 4};
    // With a negative alpha the filter grows without bound, yet the first sample stays as it was.
    LowPass(SampleIndexRange{0, 3}, -0.0001).transformMovement(exploding);
    EXPECT_EQ(exploding[0], 1);
    std::vector<int> emptied{1, 2, 3, 4};
    // The expected zeros match an empty window: with radius -1 the reference loop would run from
    // i+1 to i-1 and sum nothing.
    Smooth(SampleIndexRange{1, 2}, -1).transformMovement(emptied);
    EXPECT_EQ(emptied, (std::vector<int>{1, 0, 0, 4}));
}

TEST(Transformations, OnlyClearTouchesTriggers)
{
    std::vector<std::unique_ptr<ITransformation>> others;
    others.push_back(std::make_unique<Fade>(SampleIndexRange{0, 2}, std::pair{0, 1}));
    others.push_back(std::make_unique<LowPass>(SampleIndexRange{0, 2}, 1.0));
    others.push_back(std::make_unique<Smooth>(SampleIndexRange{0, 2}, 1));
    others.push_back(std::make_unique<Vibration>(SampleIndexRange{0, 2}, false, 1.0, 1.0));
    // Each of these leaves trigger samples unchanged.
    for (const auto& transformation : others) {
        std::vector<unsigned char> triggers{1, 2, 3};
        transformation->transformTriggers(triggers);
        EXPECT_EQ(triggers, (std::vector<unsigned char>{1, 2, 3}));
    }
    std::vector<unsigned char> triggers{1, 2, 3};
    // Clear zeroes indices 1 and 2 of the trigger samples as well.
    Clear(SampleIndexRange{1, 2}).transformTriggers(triggers);
    EXPECT_EQ(triggers, (std::vector<unsigned char>{1, 0, 0}));
}

} // namespace
