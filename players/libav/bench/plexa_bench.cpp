// Plexa64 figures (run by scripts/bench-plexa):
//   plexa_bench decode CLIP            decode + RGBA conversion as fast as possible: frames/s
//   plexa_bench play CLIP SECONDS      play in the widget: distinct frames shown per 1 s window
//                                      against the frames due, CPU use
//   plexa_bench seek CLIP COUNT        seek latency, call to the new picture on screen
//   plexa_bench memory CLIP SECONDS    play in the widget: peak resident memory of the process
//   plexa_bench avsync CLIP SECONDS    play a clip whose picture flashes white where its sound
//                                      clicks: the offset between the flash on screen and the
//                                      click heard at the sound server's null sink
// The clip's frames carry their number in eight stripes (scripts/bench-plexa makes it; for
// avsync, the flashing clip).
#include "cpu_time.h"
#include "media_source.h"
#include "packet_decoders.h"
#include "player_libav.h"
#include "sws_video_frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGLWidget>
#include <QThread>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Decodes every video packet without a widget or pacing, converts each picture to RGBA, and prints
// frames per second and CPU share; returns 1 if the clip cannot be opened.
int decodeBench(const std::string& clip)
{
    MediaSource source(clip, false);
    if (!source.isOpen())
        return 1;
    // The decoder gets this ring, and collect pushes each received frame back into it, so the same
    // four frames serve the whole clip.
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
    const double cpuStart = TestSupport::cpuSeconds();
    // Drains every picture the decoder has ready, so frames counts pictures out rather than
    // packets in.
    auto collect = [&] {
        while (AbstractVideoFrame* frame = decoder.receive()) {
            ++frames;
            freeFrames.push(frame);
        }
    };
    // Packets from other streams are only unreferenced.
    while (av_read_frame(source.format(), packet) >= 0) {
        if (packet->stream_index == source.videoStream()) {
            decoder.send(packet);
            collect();
        }
        av_packet_unref(packet);
    }
    // After the last packet, null is sent and collect runs once more, so pictures still held in
    // the decoder are counted.
    decoder.send(nullptr);
    collect();
    const double seconds = clock.elapsed() / 1000.0;
    // CPU is process CPU seconds over wall seconds, so several busy threads can push it past 100:
    // 3 s of CPU in 2 s prints 150 %.
    std::printf("decode+rgba: %ld frames in %.2f s = %.1f frames/s, CPU %.0f %%\n", frames, seconds,
                frames / seconds, 100.0 * (TestSupport::cpuSeconds() - cpuStart) / seconds);
    av_packet_free(&packet);
    // Every frame is back in the ring here, so popping until empty deletes all four.
    while (AbstractVideoFrame* frame = freeFrames.pop())
        delete frame;
    return 0;
}

// Reads the eight stripes at the centre of each eighth of the width, half way down; for a width of
// 480, bit 0 is read at x = 30 and bit 7 at x = 450.
int frameNumber(const QImage& shot)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int level = qGray(shot.pixel((2 * bit + 1) * shot.width() / 16, shot.height() / 2));
        // A level above 200 sets the bit; one up to 50 clears it; anything between is a blended
        // picture and gives -1.
        if (level > 200)
            number |= 1 << bit;
        else if (level > 50)
            return -1;
    }
    return number;
}

// Waits ms milliseconds while still running Qt events, handling up to 2 ms of them per pass and
// then sleeping 0.5 ms, so paints and timers keep going.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
}

// A player whose widget is shown at 480 x 270 and given 300 ms after loading the clip.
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
        // Grabs the widget's frame buffer and reads its stripe number, or -1.
        return frameNumber(static_cast<QGLWidget*>(player.videoWidget())->grabFrameBuffer());
    }
};

// Nearest rank on a sorted copy: the index is share x count, capped at the last index. With 10
// values, 0.5 picks index 5 and 0.99 the maximum; an empty list gives 0.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

// After 1 s to settle, polls the screen as fast as events allow for each 1 s window, and compares
// the distinct frames that appeared with the frames due from how far the player's position moved.
int playBench(const std::string& clip, int seconds, double frameRate)
{
    Player p(clip);
    p.player.play();
    runFor(1000); // settle
    const double cpuStart = TestSupport::cpuSeconds();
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
        // Window ends are measured from one clock start, so a pass that overruns shortens the next
        // window instead of shifting all the later ones.
        const qint64 windowEnd = (window + 1) * 1000;
        const std::int64_t startMs = p.player.currentTime();
        while (clock.elapsed() < windowEnd) {
            QApplication::processEvents(QEventLoop::AllEvents, 2);
            const int frame = p.shown();
            if (frame < 0)
                continue;
            // A drop of more than 128 is taken as a wrap: 250 followed by 3 counts as frame 259,
            // while a small step back only repeats an earlier number.
            if (frame < lastFrame - 128)
                ++wraps;
            lastFrame = frame;
            // insert reports true only for a number not seen before, so a frame caught on many
            // polls counts once.
            newlyShown += shownFrames.insert(frame + 256 * wraps).second;
        }
        const std::int64_t endMs = p.player.currentTime();
        // Due frames come from the media time covered, rounded: 1002 ms at 30 frames/s gives
        // 30.06, which rounds to 30.
        const int due = static_cast<int>((endMs - startMs) * frameRate / 1000.0 + 0.5);
        dueTotal += due;
        shownTotal += newlyShown;
        // Capped at 0, so a window that shows frames left over from the one before cannot cancel
        // drops.
        dropped.push_back(std::max(0, due - newlyShown));
    }
    const double wall = clock.elapsed() / 1000.0;
    const FrameStatistics statistics = p.player.frameStatistics();
    std::printf("play %d s: frames shown %ld of %ld due; dropped per 1 s window p50 %.0f, p99 "
                "%.0f, max %.0f; "
                "CPU %.0f %% (all threads); AD %lld VD %lld GL %lld\n",
                seconds, shownTotal, dueTotal, percentile(dropped, 0.5), percentile(dropped, 0.99),
                percentile(dropped, 1.0), 100.0 * (TestSupport::cpuSeconds() - cpuStart) / wall,
                static_cast<long long>(statistics.audioDecoderRate),
                static_cast<long long>(statistics.videoDecoderRate),
                static_cast<long long>(statistics.renderRate));
    return 0;
}

// Pauses after 0.5 s of play, then seeks count times to random frames and times each seek until
// that frame's stripe number is on screen; a seek that never shows it counts as about 5000 ms. The
// fixed seed gives the same targets on every run.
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
        // Rounds up into the frame's own interval: frame 7 at 30 frames/s becomes 234 ms, inside
        // 233.3 to 266.7 ms.
        const auto target = static_cast<std::int64_t>(std::ceil(frame * 1000.0 / frameRate));
        const int expected = frame % 256;
        // A target whose number is already shown would end the wait at once, so it is skipped;
        // skips lower the count of seeks printed.
        if (expected == p.shown())
            continue;
        QElapsedTimer clock;
        clock.start();
        p.player.setCurrentTime(static_cast<std::uint64_t>(target));
        while (p.shown() != expected && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        // nsecsElapsed gives the latency below millisecond resolution.
        latencies.push_back(clock.nsecsElapsed() / 1e6);
        runFor(50);
    }
    std::printf("seek (paused, call to new picture on screen) over %zu seeks: median %.0f ms, p90 "
                "%.0f ms, max %.0f ms\n",
                latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.9),
                percentile(latencies, 1.0));
    return 0;
}

// Plays for the given seconds and prints the peak resident memory of the whole process since it
// started.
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

// Monotonic milliseconds; flashes and click onsets share this base, so they can be subtracted.
double steadyMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The null sink's monitor as mono float samples, recorded on a thread of its own with the sound
// server's timing: after each read, the stream's latency says how long ago its last sample
// sounded.
class SinkMonitor
{
public:
    static constexpr int Rate = 44100;

    SinkMonitor()
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, Rate, 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        // One read of 10 ms is asked for as the fragment size, so each latency reading belongs to
        // a short piece.
        attributes.fragsize = ReadFrames * sizeof(float);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "plexa_bench", PA_STREAM_RECORD, "arvenko_null.monitor",
                                 "avsync", &spec, nullptr, &attributes, &error);
        if (!m_stream) {
            std::fprintf(stderr, "avsync: cannot record the sink's monitor: %s\n",
                         pa_strerror(error));
            // On failure there is no stream and no thread, and started() is false.
            return;
        }
        m_thread = std::thread([this] { record(); });
    }
    ~SinkMonitor()
    {
        // The stop flag is set and the thread joined before the stream is freed, because record()
        // reads from it; the thread leaves after its current read returns.
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool started() const { return m_stream != nullptr; }

    // Stops recording; then the onsets of the clicks (sound after at least half a second of
    // quiet), in ms of the steady clock.
    std::vector<double> clickOnsetsMs()
    {
        // Joining first means m_samples and m_reads no longer change while they are read here
        // without a lock.
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        std::vector<double> onsets;
        std::size_t lastLoud = 0;
        bool any = false;
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            if (std::fabs(m_samples[i]) < 0.2f)
                continue;
            // A new click is a loud sample that comes first or after more than Rate / 2 = 22 050
            // quiet samples.
            if (!any || i - lastLoud > Rate / 2) {
                std::size_t start = i; // back to where the click rises out of the quiet
                // Steps back at most Rate / 200 = 220 samples (5 ms) while the sample before is
                // above 0.02, putting the onset where the rise starts rather than where it crosses
                // 0.2.
                while (start > 0 && i - start < Rate / 200 &&
                       std::fabs(m_samples[start - 1]) > 0.02f)
                    --start;
                onsets.push_back(soundedMs(start));
            }
            lastLoud = i;
            any = true;
        }
        return onsets;
    }

private:
    static constexpr int ReadFrames = 441; // 10 ms

    // Stamps each 441-frame read just after it returns and subtracts the stream latency to get
    // when its last sample sounded; a read error ends recording and keeps what was recorded.
    void record()
    {
        std::vector<float> piece(ReadFrames);
        while (!m_quit) {
            int error = 0;
            if (pa_simple_read(m_stream, piece.data(), piece.size() * sizeof(float), &error) < 0)
                return;
            const double nowMs = steadyMs();
            const pa_usec_t latencyUs = pa_simple_get_latency(m_stream, &error);
            // Samples are kept for the whole run: 600 s at 44 100 Hz is about 26.5 million floats,
            // roughly 106 MB.
            m_samples.insert(m_samples.end(), piece.begin(), piece.end());
            m_reads.push_back({m_samples.size(), nowMs - static_cast<double>(latencyUs) / 1000.0});
        }
    }

    // When sample `index` sounded: the median of what the reads within 2 s around it say.
    double soundedMs(std::size_t index) const
    {
        // Each read within 2 s (88 200 samples) gives one estimate; a read ending 441 samples
        // after index says that sample sounded 10 ms before its last one. The median damps odd
        // latency readings, and with no reads nearby the result is 0.
        std::vector<double> estimates;
        for (const auto& read : m_reads) {
            const double samplesAfter =
                static_cast<double>(read.samples) - static_cast<double>(index);
            if (std::fabs(samplesAfter) <= 2.0 * Rate)
                estimates.push_back(read.lastSoundedMs - samplesAfter * 1000.0 / Rate);
        }
        return percentile(estimates, 0.5);
    }

    struct Read
    {
        std::size_t samples;  // samples recorded up to and including this read
        double lastSoundedMs; // when the last of them sounded
    };
    pa_simple* m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::vector<float> m_samples;
    std::vector<Read> m_reads;
};

// Offsets are sound minus picture, so positive means the click came after the flash; the p95 goal
// is checked on magnitudes.
void printOffsets(const char* label, std::vector<double> offsets)
{
    if (offsets.empty()) {
        std::printf("avsync %s: no flash matched a click\n", label);
        return;
    }
    std::vector<double> magnitudes;
    for (double offset : offsets)
        magnitudes.push_back(std::fabs(offset));
    std::printf("avsync %s: %zu flashes, offset (sound - picture) p50 %+.1f ms, |offset| p50 %.1f "
                "ms, p95 %.1f ms, max %.1f ms (goal: p95 within 20 ms)\n",
                label, offsets.size(), percentile(offsets, 0.5), percentile(magnitudes, 0.5),
                percentile(magnitudes, 0.95), percentile(magnitudes, 1.0));
}

int avsyncBench(const std::string& clip, int seconds)
{
    // The monitor starts recording before the player exists, so the first click is captured.
    SinkMonitor monitor;
    if (!monitor.started())
        return 1;
    Player p(clip);
    // A 64 x 36 picture keeps each frame-buffer grab small, so the screen is checked more often.
    p.player.videoWidget()->resize(64, 36);
    runFor(200);
    auto* widget = static_cast<QGLWidget*>(p.player.videoWidget());
    struct Flash
    {
        double shownMs; // on screen, in ms of the steady clock
        double mediaMs; // the player's position when it was seen
    };
    std::vector<Flash> flashes;
    bool bright = false;
    double lastLookMs = steadyMs();
    p.player.play();
    const double startMs = lastLookMs;
    while (steadyMs() - startMs < seconds * 1000.0) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        const double lookMs = steadyMs();
        const QImage shot = widget->grabFrameBuffer();
        const bool nowBright = qGray(shot.pixel(shot.width() / 2, shot.height() / 2)) > 128;
        // It turned white between the previous look and this one.
        if (nowBright && !bright)
            flashes.push_back(
                {(lastLookMs + lookMs) / 2, static_cast<double>(p.player.currentTime())});
        bright = nowBright;
        lastLookMs = lookMs;
        QThread::usleep(500);
    }
    p.player.pause();
    // 300 ms after pausing lets the last click reach the monitor before recording stops.
    runFor(300);
    const std::vector<double> clicks = monitor.clickOnsetsMs();

    std::vector<double> first;
    std::vector<double> last;
    std::vector<double> all;
    std::vector<double> pictureLag; // shown against the flash's media time on the clock
    for (const Flash& flash : flashes) {
        auto nearest = std::min_element(clicks.begin(), clicks.end(), [&](double a, double b) {
            return std::fabs(a - flash.shownMs) < std::fabs(b - flash.shownMs);
        });
        // A flash with no click within 400 ms is left out of every figure.
        if (nearest == clicks.end() || std::fabs(*nearest - flash.shownMs) > 400)
            continue;
        const double offset = *nearest - flash.shownMs;
        const double atS = (flash.shownMs - startMs) / 1000.0;
        all.push_back(offset);
        // A run shorter than 120 s makes the first-minute and last-minute sets overlap.
        if (atS < 60)
            first.push_back(offset);
        if (atS > seconds - 60)
            last.push_back(offset);
        // The flash's media time is taken as the nearest whole second: a position of 12 034 ms
        // gives 34 ms.
        pictureLag.push_back(flash.mediaMs - std::round(flash.mediaMs / 1000.0) * 1000.0);
    }
    std::printf("avsync %d s: %zu flashes seen, %zu clicks heard\n", seconds, flashes.size(),
                clicks.size());
    printOffsets("first minute", first);
    printOffsets("last minute", last);
    printOffsets("overall", all);
    if (!pictureLag.empty())
        std::printf("avsync: player position when the flash was seen, past the flash: p50 %.0f ms, "
                    "p95 %.0f ms\n",
                    percentile(pictureLag, 0.5), percentile(pictureLag, 0.95));
    return 0;
}

} // namespace

// decode runs before QApplication exists, so it needs no display; the other modes need one for the
// widget. Frame rate is fixed at 30 frames/s and must match the clip; an unknown mode exits with
// 2, like a usage error.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: plexa_bench decode|play|seek|memory|avsync CLIP [SECONDS|COUNT]\n");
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
    if (mode == "avsync")
        return avsyncBench(clip, argc > 3 ? std::atoi(argv[3]) : 600);
    return 2;
}
