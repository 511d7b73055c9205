// Formula effect throughput and undo/redo of an effect over a whole 3-hour motion path.
#include "editor/editor_controller.h"
#include "editor/formula_effect.h"
#include "editor/input_recorder.h"

#include "sdk/routine_dummies.h"
#include "sdk/track_storage_impl.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t kThreeHours = 1080000; // samples at 10 ms

void BM_FormulaEffect(benchmark::State& state)
{
    std::vector<int> samples(kThreeHours, 1000);
    FormulaEffect formula({0, int(kThreeHours) - 1}, FormulaEffect::DefaultBody);
    for (auto _ : state) {
        formula.transformMovement(samples);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * kThreeHours);
}
BENCHMARK(BM_FormulaEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

// A controller over a null player: only the storage and the histories matter here.
struct Graph
{
    TrackRoutineConfiguration configuration;
    MovementTrackInputProcessorProvider processors;
    std::unique_ptr<EditorController> controller;
};

class StillPlayer : public IMediaPlayer2
{
public:
    void play() override {}
    void pause() override {}
    void stop() override {}
    void setCurrentTime(std::uint64_t) override {}
    void setVolume(float) override {}
    void loadVideo(const QString&, std::int64_t) override {}
    std::int64_t currentTime() override { return 0; }
    std::int64_t length() override { return 0; }
    float volume() override { return 0; }
    QString videoFile() override { return {}; }
    bool isPlaying() override { return false; }
    bool isStopped() override { return true; }
    bool isPaused() override { return false; }
    int videoWidth() override { return 0; }
    int videoHeight() override { return 0; }
    QWidget* videoWidget() override { return nullptr; }
    void setRenderMode(RenderMode) override {}
    RenderMode renderMode() override { return Normal; }
    void addEventHandler(const EventHandler&) override {}
    FrameStatistics frameStatistics() override { return {}; }
};

// Time per iteration: one undo and one redo of a fade over six 3-hour tracks.
void BM_UndoRedoWholePath(benchmark::State& state)
{
    EditorController::Parts parts;
    parts.routineConfiguration = std::make_unique<TrackRoutineConfiguration>();
    parts.processorProvider = std::make_unique<MovementTrackInputProcessorProvider>();
    parts.storage =
        SDK::createTrackStorage(parts.routineConfiguration.get(), parts.routineConfiguration.get(),
                                parts.processorProvider.get(),
                                std::make_unique<SDK::TrackPainterFactoryDummy<unsigned char>>(),
                                std::make_unique<SDK::TrackPainterFactoryDummy<int>>());
    parts.recorder = std::make_unique<InputRecorder>(*parts.storage);
    parts.effectProducer = std::make_unique<EffectProducer>(*parts.storage);
    parts.effectManager = std::make_unique<EffectManager>();
    parts.player = std::make_unique<StillPlayer>();
    parts.playerMode = 1;
    EditorController controller(std::move(parts));
    const std::vector<int> movement = {0, 1, 2, 3, 4, 5};
    std::vector<int> all = movement;
    all.push_back(6);
    controller.newMotionPath(all, kThreeHours);
    controller.addEffect(EffectProducer::FadeIn, movement, {}, {0, int(kThreeHours) - 1});
    for (auto _ : state) {
        controller.undo();
        controller.redo();
    }
}
BENCHMARK(BM_UndoRedoWholePath)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
