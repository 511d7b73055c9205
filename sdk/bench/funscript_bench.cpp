// Import and export of a 3-hour six-axis funscript set. The import reads the densest set a
// script can hold (an action every 10 ms on every axis); the export writes a smooth motion path
// (what recordings look like, the simplification's typical case) and one of noise (its worst
// case: hardly a sample can be dropped).
#include "three_hour_path.h"

#include "sdk/funscript.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Builds the benchmark inputs once: six dense funscript files in a temporary directory, their
// total size, and a smooth six-track storage for the export benchmark.
struct FunscriptFixture
{
    QTemporaryDir dir;
    std::vector<std::string> files;
    std::int64_t bytes = 0;
    std::unique_ptr<SDK::TrackStorageBare> smooth = SDK::createBareTrackStorage();

    FunscriptFixture()
    {
        const std::string base = dir.filePath("dense").toStdString();
        // Ids 0 to 5 are the six axes, one file each.
        for (int id = 0; id <= 5; ++id) {
            std::vector<SDK::FunscriptAction> actions(ThreeHourSamples);
            for (std::uint32_t i = 0; i < ThreeHourSamples; ++i)
                actions[i] = {double(i) * 10, double((i * 2654435761u + id) % 101)};
            const std::string text = SDK::funscriptText(actions);
            files.push_back(SDK::funscriptFileName(base, id));
            QFile file(QString::fromStdString(files.back()));
            file.open(QIODevice::WriteOnly);
            file.write(text.data(), qint64(text.size()));
            // The summed text size is what the import benchmark reports as bytes processed.
            bytes += qint64(text.size());
        }
        smooth->setSampleCount(ThreeHourSamples);
        std::vector<int> samples(ThreeHourSamples);
        for (int id = 0; id <= 5; ++id) {
            for (std::uint32_t i = 0; i < ThreeHourSamples; ++i)
                samples[i] = int(20000 * std::sin(double(i) / (90 + 13 * id)) +
                                 6000 * std::sin(double(i) / (17 + id)));
            smooth->createTrack(id);
            smooth->applyTransformation(SDK::SetTrackDataTransformation(samples, {}), id);
        }
    }
};

FunscriptFixture& fixture()
{
    // Function-local static: built on first use, outside any timed loop, and shared by all three
    // benchmarks.
    static FunscriptFixture f;
    return f;
}

void BM_ImportFunscriptSet(benchmark::State& state)
{
    FunscriptFixture& f = fixture();
    // One storage is reused across iterations; its sample count is reset from each freshly read
    // set before the set is applied.
    auto storage = SDK::createBareTrackStorage();
    for (auto _ : state) {
        SDK::FunscriptSet set;
        std::string error;
        if (!SDK::readFunscriptFiles(f.files, set, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        storage->setSampleCount(SDK::funscriptSetSampleCount(set, storage->interval()));
        SDK::applyFunscriptSet(set, *storage);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["file_MB"] = double(f.bytes) / 1e6;
}

void exportSet(benchmark::State& state, SDK::ITrackStorage& storage, const std::string& base)
{
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::string> written;
        std::string error;
        if (!SDK::exportFunscripts(storage, base, written, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Reset on each pass, so file_MB reports the size of one export and not a running total.
        bytes = 0;
        for (const std::string& path : written)
            bytes += QFile(QString::fromStdString(path)).size();
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_ExportFunscriptSetSmooth(benchmark::State& state)
{
    FunscriptFixture& f = fixture();
    exportSet(state, *f.smooth, f.dir.filePath("smooth").toStdString());
}

void BM_ExportFunscriptSetNoise(benchmark::State& state)
{
    FunscriptFixture& f = fixture();
    // The noise path is built once, on the first run of this benchmark.
    static const auto noise = makeThreeHourPath();
    exportSet(state, *noise, f.dir.filePath("noise").toStdString());
}

BENCHMARK(BM_ImportFunscriptSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFunscriptSetSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFunscriptSetNoise)->Unit(benchmark::kMillisecond);

} // namespace
