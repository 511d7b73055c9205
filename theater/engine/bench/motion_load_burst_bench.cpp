// A burst of movie changes while large funscript sets load, as hostile playback records make:
// how long one such load takes alone, the longest the main thread spent in a load request, and
// how soon after the burst the last movie's motion path is in force.
// Usage: rivelle_motion_load_burst_bench [HOURS]   (the sets' length, default 12)
#include "indexed_motion_path.h"
#include "ostra/clock.h"
#include "rivelle/motion_async_loader.h"
#include "sdk/track_storage_bare.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A six-axis set in one file: two actions per axis, the last one hours into the movie.
std::string sixAxisScript(double lastMs)
{
    const std::string actions =
        "[{\"at\":0,\"pos\":0},{\"at\":" + std::to_string(lastMs) + ",\"pos\":100}]";
    std::string text = "{\"actions\":" + actions + ",\"axes\":[";
    const char* ids[] = {"R2", "R1", "R0", "L2", "L1"};
    for (const char* id : ids)
        text += std::string(id == ids[0] ? "" : ",") + "{\"id\":\"" + id +
                "\",\"actions\":" + actions + "}";
    return text + "]}";
}

bool writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

void processEventsFor(std::uint64_t ms)
{
    Ostra::Stopwatch clock;
    while (clock.elapsedMs() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 12.0;
    if (!(hours > 0 && hours <= 180)) {
        std::fprintf(stderr, "usage: rivelle_motion_load_burst_bench [HOURS (0..180)]\n");
        return 2;
    }
    QTemporaryDir folder;
    const double lastMs = hours * 3600 * 1000;
    const QString one = folder.filePath(QStringLiteral("One.funscript"));
    const QString two = folder.filePath(QStringLiteral("Two.funscript"));
    if (!writeText(one, sixAxisScript(lastMs)) || !writeText(two, sixAxisScript(lastMs)) ||
        !EngineTest::writeIndexedMotionPath(folder.filePath(QStringLiteral("Last.sph")), 12000))
        return 1;

    auto storage = SDK::createBareTrackStorage();
    MotionAsyncLoader loader(*storage);
    int results = 0;
    MotionAsyncLoader::FinishResult lastResult = MotionAsyncLoader::NoResult;
    QString lastFile;
    QObject::connect(&loader, &MotionAsyncLoader::finished,
                     [&](MotionAsyncLoader::FinishResult result, QString file) {
                         ++results;
                         lastResult = result;
                         lastFile = file;
                     });
    const auto waitForResult = [&](int count) {
        while (results < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    const qint64 unknownLengthMs = 0; // the set's own length, as a bad record leaves it

    Ostra::Stopwatch clock;
    loader.onLoadMotionRequest(folder.filePath(QStringLiteral("One.mp4")), unknownLengthMs);
    waitForResult(1);
    const double aloneMs = double(clock.elapsedUs()) / 1000;

    // 20 movie changes in one second, alternating between the two sets, then the last movie.
    double longestRequestMs = 0;
    const auto request = [&](const char* movie, qint64 lengthMs) {
        Ostra::Stopwatch call;
        loader.onLoadMotionRequest(folder.filePath(QString::fromLatin1(movie)), lengthMs);
        longestRequestMs = std::max(longestRequestMs, double(call.elapsedUs()) / 1000);
    };
    Ostra::Stopwatch burst;
    for (int i = 0; i < 20; ++i) {
        request(i % 2 ? "Two.mp4" : "One.mp4", unknownLengthMs);
        processEventsFor(50);
    }
    clock.restart();
    request("Last.mp4", 120000);
    waitForResult(2);
    const double lastInForceMs = double(clock.elapsedUs()) / 1000;
    const double burstToLastMs = double(burst.elapsedUs()) / 1000;
    processEventsFor(200);

    std::printf("sets: 6 axes x %.0f samples (%.1f h)\n", lastMs / 10 + 1, hours);
    std::printf("one set loaded alone:                 %8.1f ms\n", aloneMs);
    std::printf("longest load request on the main thread: %5.2f ms (goal: far below one load)\n",
                longestRequestMs);
    std::printf(
        "last movie's path in force after the burst: %6.1f ms (goal: well under one load)\n",
        lastInForceMs);
    std::printf("burst start to the last movie's path in force: %6.1f ms (the burst takes 1000)\n",
                burstToLastMs);
    std::printf("results reported for 22 requests:     %8d (the first and the last)\n", results);
    const bool ok = results == 2 && lastResult == MotionAsyncLoader::Loaded &&
                    lastFile.endsWith(QStringLiteral("Last.sph")) &&
                    storage->sampleCount() == 12000;
    if (!ok)
        std::printf("FAILED: the last movie's path is not the one in force (%d, %s, %u samples)\n",
                    int(lastResult), lastFile.toUtf8().constData(), storage->sampleCount());
    return ok ? 0 : 1;
}
