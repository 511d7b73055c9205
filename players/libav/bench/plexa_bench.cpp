// Plexa64 figures (run by scripts/bench-plexa):
//   plexa_bench decode CLIP            decode + RGBA conversion as fast as possible: frames/s
//   plexa_bench play CLIP SECONDS      play in the widget: distinct frames shown per 1 s window
//                                      against the frames due, CPU use
//   plexa_bench seek CLIP COUNT        seek latency, call to the new picture on screen
//   plexa_bench memory CLIP SECONDS    play in the widget: peak resident memory of the process
// The clip's frames carry their number in eight stripes (scripts/bench-plexa makes it).
#include "media_source.h"
#include "packet_decoders.h"
#include "player_libav.h"
#include "sws_video_frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGLWidget>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int decodeBench(const std::string& clip)
{
    MediaSource source(clip, false);
    if (!source.isOpen())
        return 1;
    FrameRing<AbstractVideoFrame> freeFrames(4);
    SwsVideoFrameBuilder builder;
    for (int i = 0; i < 4; ++i)
        freeFrames.push(builder.createFrame(source.videoWidth(), source.videoHeight()));
    VideoPacketDecoder decoder(source.videoCodec(),
                               source.format()->streams[source.videoStream()]->time_base,
                               source.startOffsetUs(), freeFrames);
    AVPacket* packet = av_packet_alloc();
    long frames = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    auto collect = [&] {
        while (AbstractVideoFrame* frame = decoder.receive()) {
            ++frames;
            freeFrames.push(frame);
        }
    };
    while (av_read_frame(source.format(), packet) >= 0) {
        if (packet->stream_index == source.videoStream()) {
            decoder.send(packet);
            collect();
        }
        av_packet_unref(packet);
    }
    decoder.send(nullptr);
    collect();
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("decode+rgba: %ld frames in %.2f s = %.1f frames/s, CPU %.0f %%\n", frames, seconds,
                frames / seconds, 100.0 * (cpuSeconds() - cpuStart) / seconds);
    av_packet_free(&packet);
    while (AbstractVideoFrame* frame = freeFrames.pop())
        delete frame;
    return 0;
}

int frameNumber(const QImage& shot)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int level = qGray(shot.pixel((2 * bit + 1) * shot.width() / 16, shot.height() / 2));
        if (level > 200)
            number |= 1 << bit;
        else if (level > 50)
            return -1;
    }
    return number;
}

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
}

struct Player
{
    PlayerLibAV player{false, false};
    Player(const std::string& clip)
    {
        player.videoWidget()->resize(480, 270);
        player.videoWidget()->show();
        player.setVolume(0.5f);
        player.loadVideo(QString::fromStdString(clip), 0);
        runFor(300);
    }
    int shown()
    {
        return frameNumber(static_cast<QGLWidget*>(player.videoWidget())->grabFrameBuffer());
    }
};

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

int playBench(const std::string& clip, int seconds, double frameRate)
{
    Player p(clip);
    p.player.play();
    runFor(1000); // settle
    const double cpuStart = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    std::vector<double> dropped;
    long shownTotal = 0;
    long dueTotal = 0;
    // Frame numbers wrap at 256; counted on, each frame shown is counted once, in the window
    // where it first appeared.
    std::set<int> shownFrames;
    int lastFrame = -1;
    int wraps = 0;
    for (int window = 0; window < seconds; ++window) {
        int newlyShown = 0;
        const qint64 windowEnd = (window + 1) * 1000;
        const std::int64_t startMs = p.player.currentTime();
        while (clock.elapsed() < windowEnd) {
            QApplication::processEvents(QEventLoop::AllEvents, 2);
            const int frame = p.shown();
            if (frame < 0)
                continue;
            if (frame < lastFrame - 128)
                ++wraps;
            lastFrame = frame;
            newlyShown += shownFrames.insert(frame + 256 * wraps).second;
        }
        const std::int64_t endMs = p.player.currentTime();
        const int due = static_cast<int>((endMs - startMs) * frameRate / 1000.0 + 0.5);
        dueTotal += due;
        shownTotal += newlyShown;
        dropped.push_back(std::max(0, due - newlyShown));
    }
    const double wall = clock.elapsed() / 1000.0;
    const FrameStatistics statistics = p.player.frameStatistics();
    std::printf("play %d s: frames shown %ld of %ld due; dropped per 1 s window p50 %.0f, p99 "
                "%.0f, max %.0f; "
                "CPU %.0f %% (all threads); AD %lld VD %lld GL %lld\n",
                seconds, shownTotal, dueTotal, percentile(dropped, 0.5), percentile(dropped, 0.99),
                percentile(dropped, 1.0), 100.0 * (cpuSeconds() - cpuStart) / wall,
                static_cast<long long>(statistics.audioDecoderRate),
                static_cast<long long>(statistics.videoDecoderRate),
                static_cast<long long>(statistics.renderRate));
    return 0;
}

int seekBench(const std::string& clip, int count, double frameRate)
{
    Player p(clip);
    std::vector<double> latencies;
    std::mt19937 random(3);
    const std::int64_t lengthMs = p.player.length();
    p.player.play();
    runFor(500);
    p.player.pause();
    runFor(200);
    for (int i = 0; i < count; ++i) {
        // A target on a frame whose number (mod 256) differs from the one on screen.
        const int frames =
            static_cast<int>(static_cast<double>(lengthMs - 2000) * frameRate / 1000.0);
        const int frame = std::uniform_int_distribution<int>(0, frames)(random);
        const auto target = static_cast<std::int64_t>(std::ceil(frame * 1000.0 / frameRate));
        const int expected = frame % 256;
        if (expected == p.shown())
            continue;
        QElapsedTimer clock;
        clock.start();
        p.player.setCurrentTime(static_cast<std::uint64_t>(target));
        while (p.shown() != expected && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.push_back(clock.nsecsElapsed() / 1e6);
        runFor(50);
    }
    std::printf("seek (paused, call to new picture on screen) over %zu seeks: median %.0f ms, p90 "
                "%.0f ms, max %.0f ms\n",
                latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.9),
                percentile(latencies, 1.0));
    return 0;
}

int memoryBench(const std::string& clip, int seconds)
{
    Player p(clip);
    p.player.play();
    runFor(seconds * 1000);
    const std::int64_t playedMs = p.player.currentTime();
    p.player.pause();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("memory: %d x %d played %.1f s, peak resident %.0f MB (goal <= 600 MB)\n",
                p.player.videoWidth(), p.player.videoHeight(), playedMs / 1000.0,
                usage.ru_maxrss / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: plexa_bench decode|play|seek|memory CLIP [SECONDS|COUNT]\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const std::string mode = argv[1];
    const std::string clip = argv[2];
    if (mode == "decode")
        return decodeBench(clip);
    QApplication application(argc, argv);
    const double frameRate = 30.0;
    if (mode == "play")
        return playBench(clip, argc > 3 ? std::atoi(argv[3]) : 60, frameRate);
    if (mode == "memory")
        return memoryBench(clip, argc > 3 ? std::atoi(argv[3]) : 20);
    if (mode == "seek")
        return seekBench(clip, argc > 3 ? std::atoi(argv[3]) : 40, frameRate);
    return 2;
}
