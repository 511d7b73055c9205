// Painting all seven rows of a 3-hour motion path (1,080,000 samples) with plot areas 1600 px
// wide, at zoom 1 and at the deepest zoom, through the rows' own paint code.
#include "plot_test_storage.h"
#include "track_rows_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

constexpr int SampleCount = 1080000;
constexpr int PlotWidth = 1600;
constexpr int RowHeight = 80;

struct Scene
{
    Scene()
    {
        std::vector<int> wave(SampleCount);
        for (int i = 0; i < SampleCount; ++i)
            wave[static_cast<std::size_t>(i)] =
                static_cast<int>(30000 * std::sin(i / 700.0) * std::cos(i / 53.0));
        for (int id = 0; id < 6; ++id)
            storage.setMovement(id, wave);
        std::vector<unsigned char> pulses(SampleCount);
        for (int i = 0; i < SampleCount; ++i)
            pulses[static_cast<std::size_t>(i)] =
                static_cast<unsigned char>((i / 900) % 3 ? 0xA5 : 0x5A);
        storage.setTriggers(pulses);
        rows.setSampleCount(SampleCount);
        rows.rebuildForStorage();
        for (TrackRowHolder* row : rows.rows())
            row->plotWidget()->resize(PlotWidth, RowHeight);
        rows.setSelection(QPoint(400000, 500000));
    }

    void paintAll()
    {
        for (TrackRowHolder* row : rows.rows())
            row->plotWidget()->render(&image);
    }

    PlotTestStorage storage{SampleCount};
    TrackRowsForStorageController rows{*storage.storage};
    QImage image{PlotWidth, RowHeight, QImage::Format_RGB32};
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_PaintSevenRowsZoom1(benchmark::State& state)
{
    Scene& s = scene();
    s.rows.state().resetZoom();
    for (auto _ : state)
        s.paintAll();
}
BENCHMARK(BM_PaintSevenRowsZoom1)->Unit(benchmark::kMicrosecond);

void BM_PaintSevenRowsDeepestZoom(benchmark::State& state)
{
    Scene& s = scene();
    s.rows.state().resetZoom();
    while (s.rows.state().zoomIn()) {
    }
    s.rows.state().scrollTo(SampleCount / 2);
    state.counters["visible_samples"] = s.rows.state().last() - s.rows.state().first() + 1;
    for (auto _ : state)
        s.paintAll();
}
BENCHMARK(BM_PaintSevenRowsDeepestZoom)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
