// Stand-in for the platform manager: reads the position record block like the real one does and
// prints one CSV line per record:
//   monotonic ms (3 decimals), flag, tracks 0..5, triggers
// Usage: platform_monitor [--seconds S] [--count N] [--out FILE] [--name BLOCK]
// Like every program here it reads the block of its own user's namespace, or of the one named by
// ARVENKO_SHM_NAMESPACE (docs/shared-memory.md).
#include "sdk/telemetry_sender.h"

#include "ostra/clock.h"
#include "ostra/local_event.h"
#include "ostra/shared_memory.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Ostra::LocalEvent* g_stop = nullptr;

void onSignal(int)
{
    g_stop->set();
} // one atomic store and a wake: safe in a handler

int usage()
{
    std::fprintf(
        stderr,
        "usage: platform_monitor [--seconds S] [--count N] [--out FILE] [--name BLOCK]\n"
        "reads the block in the namespace \"%s\" (set ARVENKO_SHM_NAMESPACE to change it)\n",
        Ostra::sharedMemoryNamespace().c_str());
    return 2;
}

void printRecord(std::FILE* out, const SDK::TelemetryRecord& r)
{
    // Track order 0..5: Down-Up, Rear-Front Rotation, Left-Right Rotation, Left-Right Horizontal
    // Rotation, Left-Right Movement, Rear-Front Movement.
    std::fprintf(out, "%.3f,%u,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%u\n",
                 double(Ostra::now(true)) / 1000.0, unsigned(r.flag), double(r.downUpMovement),
                 double(r.rearFrontRotation), double(r.leftRightRotation),
                 double(r.leftRightHorizontalRotation), double(r.leftRightMovement),
                 double(r.rearFrontMovement), unsigned(r.triggers));
    std::fflush(out);
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = -1;
    long count = -1;
    std::string outPath;
    std::string name = SDK::kTelemetryBlockName;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        char* end = nullptr;
        if (option == "--seconds")
            seconds = std::strtod(value, &end);
        else if (option == "--count")
            count = std::strtol(value, &end, 10);
        else if (option == "--out")
            outPath = value;
        else if (option == "--name")
            name = value;
        else
            return usage();
        if (end && (*end != '\0' || end == value))
            return usage();
    }

    std::FILE* out = stdout;
    if (!outPath.empty() && !(out = std::fopen(outPath.c_str(), "w"))) {
        std::fprintf(stderr, "platform_monitor: cannot write %s: %s\n", outPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    Ostra::LocalEvent stop;
    g_stop = &stop;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const std::uint64_t endMs = seconds >= 0 ? Ostra::now() + std::uint64_t(seconds * 1000) : 0;
    Ostra::SharedMemory<SDK::TelemetryRecord> block(name, Ostra::OpenRead);
    Ostra::Stopwatch stopwatch;
    long received = 0;
    while (count < 0 || received < count) {
        std::uint32_t timeoutMs = Ostra::kInfiniteTimeout;
        if (seconds >= 0) {
            const std::uint64_t nowMs = Ostra::now();
            if (nowMs >= endMs)
                break;
            timeoutMs = std::uint32_t(endMs - nowMs);
        }
        SDK::TelemetryRecord record;
        const Ostra::WaitResult result = block.waitAndRead(record, &stop, timeoutMs);
        if (result == Ostra::WaitResult::DataRead) {
            printRecord(out, record);
            ++received;
        } else if (result == Ostra::WaitResult::Stopped) {
            break;
        } else if (result != Ostra::WaitResult::TimedOut) {
            // Not there yet (or a failed wait): look again shortly.
            if (!stopwatch.sleep(timeoutMs < 50 ? timeoutMs : 50, &stop))
                break;
        }
    }
    if (out != stdout)
        std::fclose(out);
    return 0;
}
