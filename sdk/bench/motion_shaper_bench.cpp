// The shaping stage's cost per 10 ms send pass, six axes: following a path within the limits,
// and ramping after a jump.
#include "sdk/motion_shaper.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

SDK::MotionShaper limitedShaper()
{
    SDK::MotionShaper shaper;
    SDK::ShapingLimits limits;
    limits.axes.fill(SDK::AxisLimits{30000, 120000});
    shaper.setLimits(limits);
    return shaper;
}

void setAll(SDK::TelemetryRecord& record, float value)
{
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis)
        SDK::setMovementField(record, axis, value);
}

void BM_ShaperPassFollowing(benchmark::State& state)
{
    SDK::MotionShaper shaper = limitedShaper();
    SDK::TelemetryRecord target{};
    SDK::TelemetryRecord out{};
    int pass = 0;
    for (auto _ : state) {
        setAll(target, float(pass++ % 1000)); // 100 units a second: always within the limits
        benchmark::DoNotOptimize(shaper.step(target, 0.01, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ShaperPassFollowing);

void BM_ShaperPassRamping(benchmark::State& state)
{
    SDK::MotionShaper shaper = limitedShaper();
    SDK::TelemetryRecord target{};
    SDK::TelemetryRecord out{};
    float far = 30000;
    for (auto _ : state) {
        setAll(target, far);
        if (shaper.step(target, 0.01, out))
            far = -far; // arrived: jump to the other side and ramp again
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ShaperPassRamping);

} // namespace
