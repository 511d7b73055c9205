// Times a movie's waveform from open() to ready, as the lane sees it: with an empty cache folder
// (decode, envelope, cache write) and then again (a cache hit), the median of a few hits.
//   editor_waveform_bench MOVIE [RUNS]
#include "waveform_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 timeOpen(WaveformBuilder& builder, const QString& movie)
{
    QElapsedTimer timer;
    timer.start();
    builder.open(movie);
    QEventLoop loop;
    QObject::connect(&builder, &WaveformBuilder::changed, &loop, [&] {
        if (builder.state() != WaveformBuilder::State::Building)
            loop.quit();
    });
    if (builder.state() == WaveformBuilder::State::Building)
        loop.exec();
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_waveform_bench MOVIE [RUNS]\n");
        return 2;
    }
    const QString movie = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir cache;
    WaveformBuilder builder(cache.path());
    const qint64 buildMs = timeOpen(builder, movie);
    if (builder.state() != WaveformBuilder::State::Sound) {
        std::fprintf(stderr, "no envelope: %s\n", qPrintable(builder.error()));
        return 1;
    }
    const double minutes = static_cast<double>(builder.envelope().durationMs()) / 60000.0;
    std::printf("soundtrack %.1f min, %zu buckets of %d ms\n", minutes,
                builder.envelope().bucketCount(), Waveform::BucketMs);
    std::printf("built from the soundtrack: %lld ms (goal <= 30000 ms for 2 hours)\n",
                static_cast<long long>(buildMs));
    std::vector<qint64> hits;
    for (int i = 0; i < runs; ++i) {
        hits.push_back(timeOpen(builder, movie));
        if (!builder.fromCache()) {
            std::fprintf(stderr, "the cache was not used\n");
            return 1;
        }
    }
    std::sort(hits.begin(), hits.end());
    std::printf("from the cache: median %lld ms, worst %lld ms of %d (goal <= 500 ms)\n",
                static_cast<long long>(hits[hits.size() / 2]), static_cast<long long>(hits.back()),
                runs);
    return 0;
}
