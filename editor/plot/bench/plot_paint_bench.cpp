// Painting all seven rows of a 3-hour motion path (1,080,000 samples) with plot areas 1600 px
// wide, and the time ruler above them, at zoom 1, at every second zoom step and at the deepest
// zoom, through the rows' own paint code.
#include "plot_test_storage.h"
#include "time_ruler.h"
#include "track_rows_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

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
        // Shown (off screen), so that the ruler finds the plots' columns.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(rows.ruler());
        layout->addWidget(rows.rowsWidget(), 1);
        // Legend, input smoothing and spacing take 200 px left of each plot.
        window.resize(PlotWidth + 200, 7 * (RowHeight + 4) + rows.ruler()->sizeHint().height());
        if (!qEnvironmentVariableIsSet("NOSHOW"))
            window.show();
        QApplication::processEvents();
        rows.setSelection(QPoint(400000, 500000));
    }

    void paintAll()
    {
        for (TrackRowHolder* row : rows.rows())
            row->plotWidget()->render(&image);
        rows.ruler()->render(&image);
    }

    PlotTestStorage storage{SampleCount};
    QWidget window; // holds the rows and the ruler past the controller
    TrackRowsForStorageController rows{*storage.storage};
    QImage image{PlotWidth, RowHeight, QImage::Format_RGB32};
};

Scene& scene()
{
    static Scene s;
    return s;
}

// The argument: zoom-in steps from the whole path (each halves the visible span); -1 the deepest.
void zoomTo(benchmark::State& state)
{
    Scene& s = scene();
    s.rows.state().resetZoom();
    for (int step = 0; state.range(0) < 0 || step < state.range(0); ++step) {
        if (!s.rows.state().zoomIn())
            break;
    }
    s.rows.state().scrollTo(SampleCount / 3);
    state.counters["visible_samples"] = s.rows.state().last() - s.rows.state().first() + 1;
    state.counters["plot_width"] = s.rows.rows().front()->plotWidget()->width();
    state.counters["plot_height"] = s.rows.rows().front()->plotWidget()->height();
}

// The rows painted again over the same view and samples (a window uncovered, the selection
// dragged): they copy what they drew.
void BM_PaintSevenRowsAndRuler(benchmark::State& state)
{
    zoomTo(state);
    for (auto _ : state)
        scene().paintAll();
}

// The rows painted with every column drawn anew, as after a scroll, a zoom or a change of the
// samples: each paint finds the rows' kept drawing out of date (told so by a recorded range
// that draws nothing).
void BM_PaintSevenRowsAndRulerAnew(benchmark::State& state)
{
    zoomTo(state);
    Scene& s = scene();
    int stale = 0;
    for (auto _ : state) {
        stale = stale == -1 ? -2 : -1;
        for (TrackRowHolder* row : s.rows.rows())
            row->plotWidget()->setRecordedRange(QPoint(stale, stale));
        s.paintAll();
    }
    for (TrackRowHolder* row : s.rows.rows())
        row->plotWidget()->setRecordedRange(QPoint());
}

// Zoom 1, every second zoom step and the deepest zoom.
void zoomSteps(benchmark::internal::Benchmark* cases)
{
    for (int step : {0, 2, 4, 6, 8, 10, -1})
        cases->Arg(step);
    cases->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PaintSevenRowsAndRuler)->Apply(zoomSteps);
BENCHMARK(BM_PaintSevenRowsAndRulerAnew)->Apply(zoomSteps);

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
