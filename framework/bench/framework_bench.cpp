// Timing figures of the framework on this machine (not a test: nothing here passes or fails).
//   framework_bench wake [--samples N]
//       latency from a write in another process to the return of a reader's waitAndRead
//   framework_bench period [--seconds S] [--spin-us US]
//       a 10 ms loop paced by Stopwatch::sleep: deviation of each period and CPU time used
#include "cpu_time.h"
#include "ostra/clock.h"
#include "ostra/process_info.h"
#include "ostra/shared_memory.h"
#include "peer_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// sentUs is the writer's clock reading just before the write. sequence counts from 0, so the
// reader can recognise the last record.
struct StampedRecord
{
    std::uint64_t sentUs;
    std::uint64_t sequence;
};

void printPercentiles(const char* what, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    auto at = [&](double fraction) {
        // The index is the fraction of the last position, truncated: with 3000 values, p99 is
        // index 0.99 × 2999 = 2969.01, so 2969.
        return values[std::size_t(fraction * double(values.size() - 1))];
    };
    std::printf("%s (n=%zu): median %.1f us, p90 %.1f us, p99 %.1f us, max %.1f us\n", what,
                values.size(), at(0.5), at(0.9), at(0.99), values.back());
}

// The writing side of "wake", a second process: one stamped record every 2 ms.
int wakeWriter(const std::string& name, int samples)
{
    // Both sides use CreateOrOpen, so it does not matter which process reaches the memory first.
    Ostra::SharedMemory<StampedRecord> writer(name, Ostra::CreateOrOpen);
    Ostra::TimerResolutionGuard resolution(1);
    Ostra::Stopwatch stopwatch;
    for (int i = 0; i < samples; ++i) {
        stopwatch.sleep(2); // the reader is back in its wait by then
        const StampedRecord record{Ostra::now(true), std::uint64_t(i)};
        writer.write(record, 50);
    }
    return 0;
}

int wake(const char* program, int samples)
{
    // The reader's process id goes into the name, so benches running at once use separate memory.
    const std::string name = "framework_bench_" + std::to_string(Ostra::currentProcessId());
    Ostra::SharedMemory<StampedRecord> reader(name, Ostra::CreateOrOpen);
    TestSupport::PeerProcess writer(program, {"wake-writer", name, std::to_string(samples)});
    std::vector<double> latencies;
    latencies.reserve(std::size_t(samples));
    for (int i = 0; i < samples; ++i) {
        StampedRecord record{};
        // A timeout of 5000 or any result other than DataRead ends the loop, and the percentiles
        // cover only what was gathered.
        if (reader.waitAndRead(record, nullptr, 5000) != Ostra::WaitResult::DataRead)
            break;
        // The latency is the reader's clock when waitAndRead returns minus the writer's stamp.
        latencies.push_back(double(Ostra::now(true) - record.sentUs));
        // Stops at the writer's last sequence number even if records in between were missed,
        // instead of waiting 5 s for records that will never come.
        if (record.sequence + 1 == std::uint64_t(samples))
            break;
    }
    writer.wait();
    // The named memory is removed only after the writer has exited.
    Ostra::CoreSharedMemory::removeNamed(name);
    printPercentiles("wake latency write -> waitAndRead in another process", latencies);
    return 0;
}

int period(double seconds, long spinUs)
{
    Ostra::TimerResolutionGuard resolution(1);
    Ostra::Stopwatch stopwatch;
    // A negative margin keeps the stopwatch's default, which is also the figure printed below.
    if (spinUs >= 0)
        stopwatch.setSpinMarginUs(std::uint32_t(spinUs));
    std::vector<double> deviations;
    const double cpuStart = TestSupport::cpuSeconds();
    const std::uint64_t startUs = Ostra::now(true);
    std::uint64_t previousUs = startUs;
    while (Ostra::now(true) - startUs < std::uint64_t(seconds * 1e6)) {
        stopwatch.sleep(10);
        const std::uint64_t nowUs = Ostra::now(true);
        const double periodUs = double(nowUs - previousUs);
        // The deviation is absolute: periods of 10230 us and 9770 us both count as 230.
        deviations.push_back(periodUs > 10000 ? periodUs - 10000 : 10000 - periodUs);
        previousUs = nowUs;
    }
    const double wall = double(Ostra::now(true) - startUs) / 1e6;
    printPercentiles("10 ms period deviation", deviations);
    std::printf("spin margin %u us; CPU time %.3f s over %.1f s = %.2f %% of one core\n",
                spinUs >= 0 ? unsigned(spinUs) : Ostra::Stopwatch::defaultSpinMarginUs(),
                TestSupport::cpuSeconds() - cpuStart, wall,
                100.0 * (TestSupport::cpuSeconds() - cpuStart) / wall);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    int samples = 3000;
    double seconds = 30;
    long spinUs = -1;
    // Options are read in pairs from the second argument on. Unknown names and a trailing name
    // without a value are ignored, and a value that is not a number reads as 0.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--samples")
            samples = std::atoi(argv[i + 1]);
        else if (option == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (option == "--spin-us")
            spinUs = std::atol(argv[i + 1]);
    }
    if (mode == "wake" && samples > 0)
        return wake(argv[0], samples);
    // Exactly four arguments are needed, in the order that wake passes them to the writer process:
    // program, mode, name and sample count.
    if (mode == "wake-writer" && argc == 4)
        return wakeWriter(argv[2], std::atoi(argv[3]));
    if (mode == "period" && seconds > 0)
        return period(seconds, spinUs);
    // A zero sample count or a zero duration also ends here, with exit code 2.
    std::fprintf(
        stderr,
        "usage: framework_bench wake [--samples N] | period [--seconds S] [--spin-us US]\n");
    return 2;
}
