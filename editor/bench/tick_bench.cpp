// One recording tick (device read + gap fill + record) on a 3-hour motion path, paced like the
// recorder for a given time; prints the distribution of tick durations.
//   editor_tick_bench [SECONDS]   (default 60)
#include "editor/input_processors.h"
#include "editor/input_recorder.h"
#include "editor/input_recorder_worker.h"
#include "editor/routine_configuration.h"

#include "ostra/clock.h"
#include "ostra/joystick.h"
#include "sdk/routine_dummies.h"
#include "sdk/track_storage_impl.h"

#include <QCoreApplication>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Duration of the run in seconds; it defaults to 60 when no argument is given.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;

    // A virtual stick moving all the time, read through the real joystick layer.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    // A virtual stick with 8 axes, 32 buttons and one hat. Its name is the key used to find its
    // identifier among Ostra::Joystick::devices().
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 8;
    desc.nbuttons = 32;
    desc.nhats = 1;
    desc.name = "Bench Stick";
    SDL_Joystick* stick = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
    QString identifier;
    // The loop keeps overwriting, so if several devices share the name, the last one listed is
    // used.
    for (const auto& entry : Ostra::Joystick::devices()) {
        if (entry.second == "Bench Stick")
            identifier = entry.first;
    }

    TrackRoutineConfiguration configuration;
    for (int track = 0; track < 6; ++track)
        configuration.setRecord(track, {track, 1, 1000});
    configuration.setButtons({0, 1, 2, 3, 4, 5, 6, 7});
    MovementTrackInputProcessorProvider processors;
    auto storage =
        SDK::createTrackStorage(&configuration, &configuration, &processors,
                                std::make_unique<SDK::TrackPainterFactoryDummy<unsigned char>>(),
                                std::make_unique<SDK::TrackPainterFactoryDummy<int>>());
    storage->setSampleCount(1080000);
    for (int track = 0; track <= 6; ++track)
        storage->createTrack(track);

    InputRecorder recorder(*storage); // the device side: reads through the recorder's lock
    recorder.setDevice(new Ostra::Joystick(identifier));
    InputRecorderWorker worker(*storage, recorder);
    // Recording is prepared one hour in (3,600,000 ms) on a path of 10,800,000 ms, then armed
    // before the first tick.
    worker.prepare(3600 * 1000, 3 * 3600 * 1000); // one hour in
    worker.arm();

    Ostra::TimerResolutionGuard timerGuard;
    Ostra::Stopwatch stopwatch;
    std::vector<double> ticksUs;
    // A tick every 10 ms, one per sample. A 60 s run makes 6000 ticks.
    const std::int64_t periodUs = 10000;
    const std::int64_t startMs = std::int64_t(Ostra::now());
    std::int64_t deadlineUs = 0;
    int step = 0;
    // Deadlines are counted from the start, not from the end of the last tick. A slow tick
    // shortens the next sleep instead of shifting every later tick.
    while (deadlineUs < std::int64_t(seconds * 1e6)) {
        // Moves one of the 8 axes in turn. (step·97) mod 60000 − 30000 stays within −30000 to
        // 29999, so the value fits a Sint16.
        SDL_JoystickSetVirtualAxis(stick, step % 8, Sint16((step * 97) % 60000 - 30000));
        ++step;
        // Only the tick is timed; the sleep after it is outside the measurement.
        const std::uint64_t before = Ostra::now(true);
        // The tick gets the wall time in ms at which it is due. A failed tick ends the bench with
        // exit code 1.
        if (!worker.tick(startMs + deadlineUs / 1000)) {
            std::fprintf(stderr, "tick failed\n");
            return 1;
        }
        ticksUs.push_back(double(Ostra::now(true) - before));
        deadlineUs += periodUs;
        stopwatch.sleepUntilUs(std::uint64_t(deadlineUs));
    }
    std::sort(ticksUs.begin(), ticksUs.end());
    // Quantiles are read at index q·(n−1), truncated. With 6000 ticks, p99 is at 0.99 × 5999 =
    // 5939.01, so index 5939.
    const auto at = [&](double q) { return ticksUs[std::size_t(q * double(ticksUs.size() - 1))]; };
    std::printf("ticks %zu over %.0f s on a 3-hour path (7 tracks): p50 %.1f us, p99 %.1f us, "
                "max %.1f us (goal: p99 <= 50 us)\n",
                ticksUs.size(), seconds, at(0.5), at(0.99), ticksUs.back());
    return 0;
}
