// Simulated playback through the whole engine: a player thread publishes a record every 250 ms
// (as VLC 3 does), platform_monitor (a second process) records each position, and the report
// gives how far each sent sample lies outside the window the player's true time allows, the
// send period, and the engine's CPU use.
// Usage: rivelle_engine_bench [SECONDS]   (default 600)
#include "cpu_time.h"
#include "indexed_motion_path.h"
#include "media/media_data.h"
#include "ostra/clock.h"
#include "ostra/shared_memory.h"
#include "rivelle/control_engine.h"
#include "rivelle/rivelle_context.h"
#include "sdk/track_storage_bare.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Keeps what the engine reports to the application context. loadResult stays -1 until a motion
// load finishes, and closed tells the main loop that the player has gone.
class BenchContext : public IRivelleContext
{
public:
    void onMotionLoaded(MotionAsyncLoader::FinishResult result, QString) override
    {
        loadResult = result;
    }
    void onPlayerPluginClosing() override { closed = true; }
    int loadResult = -1;
    bool closed = false;
};

// Picks from a sorted copy by rounding p times (n − 1). For 5 values, p 0.9 gives 0.9·4 + 0.5 =
// 4.1, which is index 4, the largest; p 0.5 gives 2.5, which is index 2. An empty input gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The player thread and main share these. The start and end marks, in microseconds of
// Ostra::now(true), bound the positions that count. done is stored last, after the other fields.
struct Timeline
{
    std::atomic<std::uint64_t> playStartUs{0};
    std::atomic<std::uint64_t> playEndUs{0};
    std::atomic<double> publisherCpuSeconds{0};
    std::atomic<bool> done{false};
};

// Acts as a player publishing into the media block. It goes through plugin loading, then opening
// with uri and duration, then playing with a record every 250 ms, then paused, then plugin
// closing.
void playerThread(const std::string& blockName, const std::string& uri, std::int64_t durationMs,
                  std::uint32_t seconds, Timeline& timeline)
{
    Ostra::SharedMemory<MediaData> block(blockName, Ostra::CreateOrOpen);
    MediaData data;
    data.processId = std::uint32_t(getpid());
    copyMediaText(data.playerName, "bench");
    const auto publish = [&] {
        data.timestamp = std::int64_t(Ostra::now());
        block.write(data, 50);
    };
    Ostra::Stopwatch clock;
    data.state = PlayerPluginLoading;
    publish();
    clock.sleep(100);
    copyMediaText(data.uri, uri);
    data.duration = durationMs;
    data.state = PlayerOpening;
    publish();
    // One second in the opening state gives the engine time to load the motion path before playing
    // starts.
    clock.sleep(1000); // the motion path loads meanwhile

    data.state = PlayerPlaying;
    Ostra::Stopwatch playClock;
    const std::uint64_t startUs = Ostra::now(true);
    timeline.playStartUs = startUs;
    // Each tick sleeps until an offset from the play start rather than for a fixed span, so delays
    // don't add up. For 600 seconds this gives 2400 records, the last at 599.75 s.
    for (std::uint64_t tick = 0; tick * 250 < std::uint64_t(seconds) * 1000; ++tick) {
        playClock.sleepUntilUs(tick * 250000);
        data.time = std::int64_t(Ostra::now(true) - startUs); // the player's true position
        publish();
    }
    // The end mark comes one record period after the last playing record, so the window still
    // takes in the positions sent from that record.
    clock.sleep(250);
    timeline.playEndUs = Ostra::now(true);
    data.state = PlayerPaused;
    data.time = std::int64_t(Ostra::now(true) - startUs);
    publish();
    clock.sleep(200);
    data.state = PlayerPluginClosing;
    publish();
    timespec cpu{};
    // This is the CPU time of this thread alone; main subtracts it from the process total.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    timeline.publisherCpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
    timeline.done = true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Anything below 1, including text that atoi reads as 0, becomes 1 second.
    const std::uint32_t seconds = argc > 1 ? std::uint32_t(std::max(1, std::atoi(argv[1]))) : 600;
    QTemporaryDir folder;
    // The movie and its motion path are 5 s longer than playback, so playing never reaches their
    // end. One sample per 10 ms gives, for 600 s, 605000 / 10 = 60500 samples.
    const std::int64_t durationMs = std::int64_t(seconds) * 1000 + 5000;
    if (!EngineTest::writeIndexedMotionPath(folder.filePath(QStringLiteral("Movie.sph")),
                                            std::uint32_t(durationMs / 10))) {
        std::fprintf(stderr, "cannot write the motion path\n");
        return 1;
    }
    // The pid in the block names keeps separate runs from sharing blocks.
    const std::string suffix = std::to_string(getpid());
    EngineBlockNames names{"EngineBenchMedia_" + suffix, "EngineBenchShMem_" + suffix};
    const QString csvPath = folder.filePath(QStringLiteral("positions.csv"));

    // The monitor process reads the telemetry block and writes each position it sees as a CSV
    // line.
    QProcess monitor;
    monitor.start(QStringLiteral(PLATFORM_MONITOR_PATH),
                  {QStringLiteral("--name"), QString::fromStdString(names.telemetry),
                   QStringLiteral("--out"), csvPath});
    if (!monitor.waitForStarted())
        return 1;

    auto storage = SDK::createBareTrackStorage();
    BenchContext context;
    Timeline timeline;
    {
        // The engine lives in this scope, so it is destroyed before the monitor is terminated and
        // the blocks are removed.
        auto engine = ControlEngineFactory(names).create(&context, *storage);
        engine->start();
        const double cpuBefore = TestSupport::cpuSeconds();
        const std::uint64_t wallBeforeUs = Ostra::now(true);
        std::thread player(playerThread, names.mediaData,
                           "file://" + folder.filePath(QStringLiteral("Movie.mp4")).toStdString(),
                           durationMs, seconds, std::ref(timeline));
        QEventLoop loop;
        QTimer poll;
        // The loop ends only after the player thread has finished and the engine has passed on
        // plugin closing, which means the engine has handled the last record.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (timeline.done && context.closed)
                loop.quit();
        });
        poll.start(100);
        loop.exec();
        player.join();
        // The process total minus the player thread leaves the engine's threads plus main's event
        // loop and polling.
        const double engineCpu =
            TestSupport::cpuSeconds() - cpuBefore - timeline.publisherCpuSeconds;
        const double wall = double(Ostra::now(true) - wallBeforeUs) / 1e6;
        std::printf("load result %d, engine CPU %.3f s over %.1f s wall = %.2f %% of one core\n",
                    context.loadResult, engineCpu, wall, 100.0 * engineCpu / wall);
    }
    monitor.terminate();
    monitor.waitForFinished(3000);
    Ostra::CoreSharedMemory::removeNamed(names.mediaData);
    Ostra::CoreSharedMemory::removeNamed(names.telemetry);

    QFile csv(csvPath);
    if (!csv.open(QIODevice::ReadOnly))
        return 1;
    std::vector<double> excessMs, periodMs, deviationMs;
    double previousAtMs = -1;
    const double startMs = double(timeline.playStartUs) / 1000.0;
    const double endMs = double(timeline.playEndUs) / 1000.0;
    while (!csv.atEnd()) {
        // Field 0 is compared with startMs, so it is taken as milliseconds on the same clock.
        // Field 2 is the sample index. Lines with fewer than three fields are skipped.
        const QList<QByteArray> fields = csv.readLine().trimmed().split(',');
        if (fields.size() < 3)
            continue;
        const double atMs = fields[0].toDouble();
        if (atMs < startMs || atMs > endMs)
            continue;
        const double index = fields[2].toDouble();
        const double trueMs = atMs - startMs;
        // Index i covers [10i, 10i + 10) ms of play. For index 500 at a true time of 5012.5 ms,
        // the window is [5000, 5010), so the excess is 2.5 ms.
        const double low = index * 10.0, high = low + 10.0;
        excessMs.push_back(trueMs < low ? low - trueMs : (trueMs >= high ? trueMs - high : 0.0));
        if (previousAtMs >= 0) {
            periodMs.push_back(atMs - previousAtMs);
            // This is the distance of each gap between positions from the nominal 10 ms send
            // period.
            deviationMs.push_back(std::fabs(atMs - previousAtMs - 10.0));
        }
        previousAtMs = atMs;
    }
    // One position per 10 ms of play gives about 100 per second.
    std::printf("positions while playing: %zu (expected about %u)\n", excessMs.size(),
                seconds * 100);
    std::printf("excess outside the sample window ms: median %.3f p90 %.3f p99 %.3f max %.3f\n",
                percentile(excessMs, 0.5), percentile(excessMs, 0.9), percentile(excessMs, 0.99),
                percentile(excessMs, 1.0));
    std::printf("send period ms: median %.3f p90 %.3f max %.3f\n", percentile(periodMs, 0.5),
                percentile(periodMs, 0.9), percentile(periodMs, 1.0));
    std::printf("period deviation ms: median %.3f p90 %.3f p99 %.3f\n",
                percentile(deviationMs, 0.5), percentile(deviationMs, 0.9),
                percentile(deviationMs, 0.99));
    return 0;
}
