// The whole editor (motion-only mode, a 3-hour motion path, all seven rows shown in a window
// 1600 px wide) running the default formula effect over the six movement tracks, then its undo
// and redo: the longest time the GUI thread's event loop stood still during each step (goal at
// most 50 ms), from the gaps between the firings of a 1 ms timer. For comparison, the same steps
// run on the GUI thread, as the window did before they moved to a worker.
//   editor_effect_ui_bench   (needs an X display)
#include "three_hour_editor.h"

#include "editor/effect_producer.h"
#include "editor/formula_effect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

struct Measured
{
    double longestBlockMs = 0;
    double blockCpuMs = 0; // the GUI thread's own work within that block; the rest it waited
    double stepMs = 0;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Starts the step from the event loop, as a click does, and watches the loop until the step has
// ended and the window has shown its result.
Measured measure(EditorMainWindow& window, const std::function<void()>& start)
{
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 longestNs = 0;
    double lastCpuMs = threadCpuMs();
    double longestCpuMs = 0;
    qint64 startedNs = -1;
    qint64 endedNs = -1;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpuMs = threadCpuMs();
        if (now - lastNs > longestNs) {
            longestNs = now - lastNs;
            longestCpuMs = cpuMs - lastCpuMs;
        }
        lastNs = now;
        lastCpuMs = cpuMs;
    });
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (startedNs >= 0 && endedNs < 0 && !window.isOperationRunning()) {
            endedNs = clock.nsecsElapsed();
            QTimer::singleShot(200, &loop, &QEventLoop::quit); // the repaint after the end
        }
    });
    QTimer::singleShot(200, [&] {
        startedNs = clock.nsecsElapsed();
        start();
    });
    clock.start();
    heartbeat.start(1);
    watch.start(5);
    loop.exec();
    return {longestNs / 1e6, longestCpuMs, (endedNs - startedNs) / 1e6};
}

// The same step run where it is asked for, as the window used to.
double timedHere(const std::function<void()>& step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication app(argc, argv);
    AppContext context;
    if (!startThreeHourEditor(context)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    EditorController& controller = *context.controller();
    EditorMainWindow& window = *context.mainWindow();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    const std::vector<int> movement = {0, 1, 2, 3, 4, 5};
    const SDK::SampleIndexRange whole{0, int(controller.sampleCount()) - 1};
    const QString formula = QString::fromLatin1(FormulaEffect::DefaultBody);
    std::printf("formula \"%s\" over 6 tracks of a 3-hour path, 7 rows, window %dx%d\n",
                FormulaEffect::DefaultBody, window.width(), window.height());

    const double applyHere =
        timedHere([&] { controller.addEffect(EffectProducer::Custom, movement, formula, whole); });
    const double undoHere = timedHere([&] { controller.undo(); });
    const double redoHere = timedHere([&] { controller.redo(); });
    controller.undo();
    std::printf("on the GUI thread (as before): effect %.0f ms, undo %.0f ms, redo %.0f ms\n",
                applyHere, undoHere, redoHere);

    const Measured apply = measure(
        window, [&] { window.startEffect(EffectProducer::Custom, movement, formula, whole); });
    const Measured undo = measure(window, [&] { window.onUndoEffect(); });
    const Measured redo = measure(window, [&] { window.onRedoEffect(); });
    const struct
    {
        const char* name;
        Measured measured;
    } rows[] = {{"effect", apply}, {"undo", undo}, {"redo", redo}};
    double longest = 0;
    for (const auto& row : rows) {
        std::printf("on a worker: %-6s %6.0f ms, longest GUI-thread block %5.1f ms (%.1f ms of "
                    "it working)\n",
                    row.name, row.measured.stepMs, row.measured.longestBlockMs,
                    row.measured.blockCpuMs);
        longest = std::max(longest, row.measured.longestBlockMs);
    }
    std::printf("longest GUI-thread block during effect, undo and redo: %.1f ms (goal at most "
                "50 ms)\n",
                longest);
    return 0;
}
