// Times a movie's waveform from open() to ready, as the lane sees it: with an empty cache folder
// (decode, envelope, cache write) and then again (a cache hit), the median of a few hits; then
// painting the lane 1600 px wide over the whole movie at every zoom step.
//   editor_waveform_bench MOVIE [RUNS]   (QT_QPA_PLATFORM=offscreen needs no display)
#include "time_ruler.h"
#include "track_plot_widget_state.h"
#include "waveform_builder.h"
#include "waveform_lane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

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

// The lane over a plot 1600 px wide, as in the window, painted at zoom 1 and every zoom step
// in; prints the worst zoom's median paint.
void benchPainting(const QString& movie, const QString& cacheFolder, std::int64_t durationMs)
{
    TrackPlotWidgetState state;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ruler = new TimeRuler(state, &window);
    auto* lane = new WaveformLane(state, *ruler, cacheFolder, &window);
    auto* plot = new QWidget(&window);
    plot->setFixedSize(1600, 40);
    layout->addWidget(lane);
    layout->addWidget(ruler);
    layout->addWidget(plot);
    ruler->followPlot(plot);
    ruler->setIntervalMs(10);
    state.setSampleCount(static_cast<int>(durationMs / 10));
    window.show();
    lane->setMovie(movie);
    QEventLoop loop;
    QObject::connect(&lane->builder(), &WaveformBuilder::changed, &loop, [&] {
        if (lane->builder().state() != WaveformBuilder::State::Building)
            loop.quit();
    });
    if (lane->builder().state() == WaveformBuilder::State::Building)
        loop.exec();
    QApplication::processEvents();
    QImage image(lane->size(), QImage::Format_ARGB32_Premultiplied);
    qint64 worstUs = 0;
    int worstZoom = 1;
    int steps = 0;
    do {
        std::vector<qint64> times;
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer timer;
            timer.start();
            lane->render(&image);
            times.push_back(timer.nsecsElapsed() / 1000);
        }
        std::sort(times.begin(), times.end());
        if (steps == 0) { // the envelope is drawn, not only the background
            int drawn = 0;
            for (int x = 0; x < image.width(); ++x)
                drawn += qBlue(image.pixel(x, image.height() / 2 - 5)) > 150;
            std::printf("columns with sound at zoom 1: %d\n", drawn);
        }
        if (times[times.size() / 2] > worstUs) {
            worstUs = times[times.size() / 2];
            worstZoom = state.zoom();
        }
        ++steps;
    } while (state.zoomIn());
    std::printf("painting the lane 1600 px wide: worst median %lld us (zoom %d) over %d zoom "
                "steps\n",
                static_cast<long long>(worstUs), worstZoom, steps);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    benchPainting(movie, cache.path(), builder.envelope().durationMs());
    return 0;
}
