// The whole editor (motion-only mode, a 3-hour motion path, all seven rows shown in a window
// 1600 px wide) recording at 100 Hz from a virtual joystick that moves all the time: how much of
// a core the GUI thread uses, from the thread's own CPU clock, over SECONDS (default 20).
//   editor_recording_ui_bench [SECONDS]   (needs an X display)
#include "three_hour_editor.h"
#include "virtual_joystick.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    QTemporaryDir home;
    useBenchHome(home);
    QApplication app(argc, argv);
    TestSupport::VirtualJoystick stick(TestSupport::VirtualJoystick::Kind::Joystick, "Bench Stick");
    AppContext context;
    if (!stick.ok() || !startThreeHourEditor(context)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    EditorController& controller = *context.controller();
    EditorMainWindow& window = *context.mainWindow();
    for (const Ostra::JoystickDeviceInfo& device : Ostra::Joystick::devices()) {
        if (device.second == QLatin1String("Bench Stick"))
            controller.recorder().setDevice(new Ostra::Joystick(device.first));
    }

    QElapsedTimer clock;
    clock.start();
    QTimer stickMotion; // the stick sweeps all the time
    QObject::connect(&stickMotion, &QTimer::timeout, [&] {
        const double t = clock.elapsed() / 1000.0;
        stick.setAxis(0, Sint16(20000 * std::sin(t * 2.0)));
        stick.setAxis(1, Sint16(15000 * std::cos(t * 1.3)));
        stick.setAxis(2, Sint16(10000 * std::sin(t * 0.7)));
    });
    stickMotion.start(20);

    double cpuStart = 0;
    qint64 wallStart = 0;
    QTimer::singleShot(1000, [&] {
        controller.toggleRecord();
        QTimer::singleShot(1000, [&] { // measure once recording runs
            cpuStart = threadCpuSeconds();
            wallStart = clock.elapsed();
        });
    });
    QTimer::singleShot(2000 + seconds * 1000, [&] {
        const double cpu = threadCpuSeconds() - cpuStart;
        const double wall = (clock.elapsed() - wallStart) / 1000.0;
        std::printf("recording at 100 Hz, 3-hour path, 7 rows, window %dx%d: recording=%d\n",
                    window.width(), window.height(), controller.isRecording() ? 1 : 0);
        std::printf("GUI thread: %.1f %% of a core over %.1f s (goal below 25 %%)\n",
                    100.0 * cpu / wall, wall);
        controller.toggleRecord();
        app.quit();
    });
    return app.exec();
}
