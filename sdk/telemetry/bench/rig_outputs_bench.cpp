// The rig outputs as the sender uses them: every 10 ms a record goes to a position block of its
// own, then to a UDP socket on 127.0.0.1 and down a pseudo-terminal, as a rig would get them.
// Prints what the outputs add to the pass (wall time, and the thread's processor time, which a
// busy machine's preemption does not swell) and how long after the block write each record
// arrives at the far end (median, p99, worst), against the goals of 50 us and 1 ms (p99).
//   rig_outputs_bench [SECONDS]   (default 30)
#include "sdk/rig_outputs.h"
#include "sdk/telemetry_sender.h"

#include "cpu_time.h"
#include "loopback_peers.h"
#include "ostra/shared_memory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

// A goal of 0 or less: a figure to compare with, without a goal of its own.
void report(const char* what, std::vector<double> values, double goal)
{
    if (values.empty()) {
        std::printf("%-34s no samples\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const double p50 = values[values.size() / 2];
    const double p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    std::printf("%-34s median %8.1f us  p99 %8.1f us  worst %8.1f us  (%zu", what, p50, p99,
                values.back(), values.size());
    if (goal > 0)
        std::printf("; goal p99 <= %.0f us: %s", goal, p99 <= goal ? "met" : "MISSED");
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int passes = seconds * 100;
    const std::string block = "RigOutputsBench_" + std::to_string(getpid());

    TestSupport::UdpReceiver receiver;
    TestSupport::PseudoTerminal line;
    SDK::RigOutputSettings settings;
    settings.udp.enabled = true;
    settings.udp.port = receiver.port();
    settings.udp.format =
        "{0:i32le:-32768-32768}{1:i16le}{2:i16le}{3:i16le}{4:i16le}{5:i16le}{t:u8}";
    settings.serial.enabled = true;
    settings.serial.device = line.device();
    settings.serial.baud = 921600;
    settings.serial.format = "{0:d},{1:d},{2:d},{3:d},{4:d},{5:d},{t:d}\\n";
    std::vector<std::string> problems;
    SDK::RigOutputs outputs(settings, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    if (!problems.empty())
        return 1;
    SDK::TelemetrySender sender(block);

    // Record n (its axis 0) was written to the block at written[n]; the far ends stamp arrivals.
    const auto count = std::size_t(passes);
    std::vector<Clock::time_point> written(count);
    std::vector<Clock::time_point> udpAt(count);
    std::vector<Clock::time_point> serialAt(count);
    std::atomic<bool> done{false};
    std::thread udpThread([&] {
        std::string datagram;
        while (!done || receiver.receive(datagram, 0)) {
            if (!receiver.receive(datagram, 50) || datagram.size() < 4)
                continue;
            std::int32_t n = 0;
            std::memcpy(&n, datagram.data(), 4);
            if (n >= 0 && n < passes)
                udpAt[std::size_t(n)] = Clock::now();
        }
    });
    std::thread serialThread([&] {
        std::string pending;
        while (!done) {
            pending += line.read(1, 50);
            const Clock::time_point at = Clock::now();
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const int n = std::atoi(pending.c_str());
                if (n >= 0 && n < passes)
                    serialAt[std::size_t(n)] = at;
                pending.erase(0, end + 1);
            }
        }
    });

    std::vector<double> added;
    std::vector<double> addedCpu; // the same in the thread's processor time: without preemption
    std::vector<double> blockOnly;
    Clock::time_point next = Clock::now();
    for (int n = 0; n < passes; ++n) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(10);
        SDK::TelemetryRecord record{};
        record.downUpMovement = float(n);
        record.rearFrontRotation = float((n * 97) % 65536 - 32768);
        record.triggers = std::uint8_t(n);
        const Clock::time_point start = Clock::now();
        sender.send(record);
        const Clock::time_point blockDone = Clock::now();
        const double cpuBefore = TestSupport::threadCpuMicroseconds();
        outputs.send(record);
        const Clock::time_point end = Clock::now();
        addedCpu.push_back(TestSupport::threadCpuMicroseconds() - cpuBefore);
        written[std::size_t(n)] = blockDone;
        blockOnly.push_back(microseconds(blockDone - start));
        added.push_back(microseconds(end - blockDone));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    done = true;
    udpThread.join();
    serialThread.join();
    Ostra::CoreSharedMemory::removeNamed(block);

    std::vector<double> udpLatency;
    std::vector<double> serialLatency;
    int udpLost = 0;
    int serialLost = 0;
    for (std::size_t n = 0; n < std::size_t(passes); ++n) {
        if (udpAt[n] == Clock::time_point())
            ++udpLost;
        else
            udpLatency.push_back(microseconds(udpAt[n] - written[n]));
        if (serialAt[n] == Clock::time_point())
            ++serialLost;
        else
            serialLatency.push_back(microseconds(serialAt[n] - written[n]));
    }
    std::printf("rig outputs: %d passes of 10 ms (%d s), UDP and a pseudo-terminal at %u baud\n",
                passes, seconds, unsigned(settings.serial.baud));
    report("block write (for comparison)", blockOnly, 0);
    report("added to the pass by the outputs", added, 50);
    report("  the same in processor time", addedCpu, 50);
    report("UDP arrival after the block", udpLatency, 1000);
    report("serial arrival after the block", serialLatency, 1000);
    std::printf("records not received: UDP %d, serial %d; dropped by the outputs: UDP %llu, "
                "serial %llu\n",
                udpLost, serialLost, (unsigned long long)outputs.udpCounts().dropped,
                (unsigned long long)outputs.serialCounts().dropped);
    return 0;
}
