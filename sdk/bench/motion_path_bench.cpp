// Load and save of a 3-hour motion path, each beside a plain read/write of the same number of
// bytes in the same run (the floor that file I/O sets).
#include "three_hour_path.h"

#include "ostra/file_ops.h"
#include "sdk/motion_path_file.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/mman.h>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<SDK::TrackStorageBare> storage = makeThreeHourPath();
    QString path = dir.filePath("three_hours.sph");
    std::int64_t bytes = 0;

    Fixture()
    {
        SDK::saveMotionPathFile(path, *storage);
        bytes = QFile(path).size();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadNative(benchmark::State& state)
{
    Fixture& f = fixture();
    auto target = SDK::createBareTrackStorage();
    for (auto _ : state) {
        if (!SDK::loadMotionPathFile(f.path, *target))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string path = f.path.toStdString();
    for (auto _ : state) {
        std::vector<char> buffer(static_cast<std::size_t>(f.bytes));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// The same read into memory the process has never touched, as a load's new tracks are: the
// kernel has to fault in and clear every page first.
void BM_PlainReadFreshMemory(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string path = f.path.toStdString();
    const auto size = static_cast<std::size_t>(f.bytes);
    for (auto _ : state) {
        void* memory =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(memory, 1, size, file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        munmap(memory, size);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// Save as the editor does it: backup copy, temporary file flushed to disk, rename.
void BM_SaveNative(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath("saved.sph");
    for (auto _ : state) {
        if (!SDK::saveMotionPathFile(path, *f.storage))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// The same bytes written, flushed to disk and renamed into place, without the backup copy.
void BM_PlainWriteDurable(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string path = f.dir.filePath("plain.bin").toStdString();
    const std::vector<char> buffer(static_cast<std::size_t>(f.bytes), 'x');
    for (auto _ : state) {
        std::FILE* file = std::fopen((path + ".tmp").c_str(), "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), file);
        Ostra::syncFileToDisk(file);
        std::fclose(file);
        Ostra::replaceFile(path + ".tmp", path);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_WriteNative(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string path = f.dir.filePath("written.sph").toStdString();
    for (auto _ : state) {
        if (!SDK::writeNativeMotionPath(path, *f.storage))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_PlainWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string path = f.dir.filePath("plain_nosync.bin").toStdString();
    const std::vector<char> buffer(static_cast<std::size_t>(f.bytes), 'x');
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

BENCHMARK(BM_LoadNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFreshMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteDurable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

} // namespace
