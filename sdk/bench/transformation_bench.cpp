// Each transformation over the 1,080,000 samples of a 3-hour track.
#include "three_hour_path.h"

#include "sdk/transformations.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The same values as the movement tracks of makeThreeHourPath, built without a storage.
std::vector<int> threeHourTrack()
{
    std::vector<int> samples(ThreeHourSamples);
    for (std::uint32_t i = 0; i < ThreeHourSamples; ++i)
        samples[i] = static_cast<int>((i * 2654435761u) % 65536) - 32768;
    return samples;
}

void run(benchmark::State& state, const SDK::ITransformation& transformation)
{
    const std::vector<int> original = threeHourTrack();
    std::vector<int> samples;
    for (auto _ : state) {
        // Each pass restores the untouched samples with the copy kept out of the timing, so every
        // pass transforms the same input, not the previous pass's output.
        state.PauseTiming();
        samples = original;
        state.ResumeTiming();
        transformation.transformMovement(samples);
        benchmark::DoNotOptimize(samples.data());
    }
    // Items are samples, so the report reads as samples per second.
    state.SetItemsProcessed(state.iterations() * ThreeHourSamples);
}

// Spans the first index to the last, 1,079,999.
const SDK::SampleIndexRange All{0, ThreeHourSamples - 1};

void BM_Clear(benchmark::State& s)
{
    run(s, SDK::Clear(All));
}
void BM_Fade(benchmark::State& s)
{
    run(s, SDK::Fade(All, {0, 1}));
}
void BM_LowPass(benchmark::State& s)
{
    run(s, SDK::LowPass(All, 0.5));
}
void BM_Smooth(benchmark::State& s)
{
    run(s, SDK::Smooth(All, static_cast<int>(s.range(0))));
}
void BM_Vibration(benchmark::State& s)
{
    run(s, SDK::Vibration(All, true, 12.0, 3000.0));
}

BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowPass)->Unit(benchmark::kMillisecond);
// Smooth runs with 5, 500 and 50000 as its argument, showing how its cost changes with that value.
BENCHMARK(BM_Smooth)->Arg(5)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vibration)->Unit(benchmark::kMillisecond);

} // namespace
