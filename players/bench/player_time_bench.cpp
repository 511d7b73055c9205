// How smoothly a player's currentTime follows the wall clock while it plays: samples every 10 ms
// for a while and reports how far the samples stray from the straight line fitted through them.
//   player_time_bench MODULE_FILE[:FACTORY] CLIP [SECONDS [CSV_FILE]]   (FACTORY: "Create")
#include "players/imedia_player2.h"
#include "players/player_module.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One reading: the milliseconds since sampling began, paired with the player's currentTime read at
// that same tick.
struct Sample
{
    double wallMs;
    double playerMs;
};

// The best straight line playerMs = slope * wallMs + offset. A player that keeps real time gives a
// slope near 1.
struct LineFit
{
    double slope = 0;
    double offset = 0;
};

// Closed-form least squares. It needs at least two samples with different wallMs, or the
// denominator is zero; main only calls it with 10 or more. For example, (0,1000), (10,1010),
// (20,1020) give sumX 30, sumY 3030, sumXX 500 and sumXY 30500. That makes slope
// (91500-90900)/(1500-900) = 1 and offset (3030-30)/3 = 1000.
LineFit fitLine(const std::vector<Sample>& samples)
{
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (const Sample& s : samples) {
        sumX += s.wallMs;
        sumY += s.playerMs;
        sumXX += s.wallMs * s.wallMs;
        sumXY += s.wallMs * s.playerMs;
    }
    const double n = static_cast<double>(samples.size());
    LineFit fit;
    fit.slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    fit.offset = (sumY - fit.slope * sumX) / n;
    return fit;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODULE_FILE[:FACTORY] CLIP [SECONDS [CSV_FILE]]\n",
                     argv[0]);
        return 2;
    }
    std::string moduleFile = argv[1];
    std::string factoryName = "Create";
    const std::size_t colon = moduleFile.rfind(':');
    // The text after the last colon counts as a factory only when no '/' follows it. So
    // "lib.so:CreateSw" splits into the file "lib.so" and the factory "CreateSw", while
    // "/a:b/lib.so" stays whole.
    if (colon != std::string::npos && moduleFile.find('/', colon) == std::string::npos) {
        factoryName = moduleFile.substr(colon + 1);
        moduleFile.resize(colon);
    }
    // atoi gives 0 for text that is not a number, so the result is at least 1 second; the default
    // is 10.
    const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    QApplication app(argc, argv);

    std::string error;
    PlayerFactoryFunction factory = PlayerModule::resolveFactory(moduleFile, factoryName, error);
    IMediaPlayer2* player = factory ? factory() : nullptr;
    if (!player) {
        std::fprintf(stderr, "no player from %s %s\n", argv[1], error.c_str());
        return 1;
    }
    // A player without media of its own takes the length; the others ignore it.
    player->loadVideo(QString::fromLocal8Bit(argv[2]), (seconds + 3) * 1000);
    player->play();

    QElapsedTimer wall;
    std::vector<Sample> samples;
    QTimer sampler;
    // A precise timer keeps the 10 ms ticks close to their interval; Qt's default coarse timers
    // may drift by a few percent.
    sampler.setTimerType(Qt::PreciseTimer);
    sampler.setInterval(10);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!wall.isValid()) {
            // Start once playback is under way.
            if (player->isPlaying() && player->currentTime() > 500)
                wall.start();
            return;
        }
        // nsecsElapsed gives sub-millisecond resolution, where elapsed() would round to whole
        // milliseconds.
        const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        samples.push_back({wallMs, static_cast<double>(player->currentTime())});
        if (wallMs >= seconds * 1000.0)
            app.quit();
    });
    sampler.start();
    // Ends the run even if playback never gets going; the check below then reports it.
    QTimer::singleShot((seconds + 10) * 1000, &app, [&] { app.quit(); });
    app.exec();
    delete player;

    if (samples.size() < 10) {
        std::fprintf(stderr, "player did not play\n");
        return 1;
    }
    const LineFit fit = fitLine(samples);
    // The residuals measure jitter around the fitted line. The raw playerMs - wallMs spread also
    // includes any steady drift from a slope other than 1.
    double lowest = 1e300, highest = -1e300, rawLowest = 1e300, rawHighest = -1e300;
    int backwardSteps = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const double residual = s.playerMs - (fit.slope * s.wallMs + fit.offset);
        lowest = std::min(lowest, residual);
        highest = std::max(highest, residual);
        rawLowest = std::min(rawLowest, s.playerMs - s.wallMs);
        rawHighest = std::max(rawHighest, s.playerMs - s.wallMs);
        // Counts the ticks where currentTime went lower than the reading before it.
        if (i > 0 && s.playerMs < samples[i - 1].playerMs)
            ++backwardSteps;
    }
    if (argc > 4) {
        if (FILE* csv = std::fopen(argv[4], "w")) {
            std::fprintf(csv, "wall_ms,current_time_ms\n");
            for (const Sample& s : samples)
                std::fprintf(csv, "%.3f,%.0f\n", s.wallMs, s.playerMs);
            std::fclose(csv);
        }
    }
    const double worst = std::max(std::fabs(lowest), std::fabs(highest));
    std::printf("%s: %zu samples over %.1f s, slope %.4f\n", argv[1], samples.size(),
                samples.back().wallMs / 1000.0, fit.slope);
    std::printf("  currentTime - wall clock: spread %.1f ms (min %.1f, max %.1f)\n",
                rawHighest - rawLowest, rawLowest, rawHighest);
    std::printf("  distance from the fitted line: max %.1f ms (below %.1f, above %.1f), %s the 20 "
                "ms goal\n",
                worst, lowest, highest, worst <= 20.0 ? "within" : "OUTSIDE");
    std::printf("  backward steps: %d\n", backwardSteps);
    return 0;
}
