// Formula effect throughput and undo/redo of an effect over a whole 3-hour motion path.
#include "editor/editor_controller.h"
#include "editor/formula_effect.h"
#include "editor/input_recorder.h"

#include "stand_in_player.h"

#include "sdk/routine_dummies.h"
#include "sdk/track_storage_impl.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// 3 h × 3600 s × 100 samples per second (10 ms each) = 1,080,000 samples.
constexpr std::uint32_t kThreeHours = 1080000; // samples at 10 ms

// The same vector is transformed again on each iteration, so later iterations work on earlier
// results. The range spans every sample, from 0 to kThreeHours − 1.
void BM_FormulaEffect(benchmark::State& state)
{
    std::vector<int> samples(kThreeHours, 1000);
    FormulaEffect formula({0, int(kThreeHours) - 1}, FormulaEffect::DefaultBody);
    for (auto _ : state) {
        formula.transformMovement(samples);
        benchmark::DoNotOptimize(samples.data());
    }
    // Items are samples, so the report shows samples per second.
    state.SetItemsProcessed(state.iterations() * kThreeHours);
}
BENCHMARK(BM_FormulaEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time per iteration: one undo and one redo of a fade over six 3-hour tracks.
void BM_UndoRedoWholePath(benchmark::State& state)
{
    // The configuration and the processor provider must exist before the storage, which gets their
    // raw pointers; the configuration serves as both of its first two arguments. The recorder and
    // the effect producer take the storage, so they follow it.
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
    parts.player = std::make_unique<TestSupport::StandInPlayer>();
    parts.playerMode = 1;
    EditorController controller(std::move(parts));
    // The path gets seven tracks, 0 to 6, but the fade is applied only to the six in movement.
    const std::vector<int> movement = {0, 1, 2, 3, 4, 5};
    std::vector<int> all = movement;
    all.push_back(6);
    controller.newMotionPath(all, kThreeHours);
    // The fade is added once, before timing starts. Each iteration then has exactly one step to
    // undo and redo, and it ends in the same state it began with.
    controller.addEffect(EffectProducer::FadeIn, movement, {}, {0, int(kThreeHours) - 1});
    for (auto _ : state) {
        controller.undo();
        controller.redo();
    }
}
BENCHMARK(BM_UndoRedoWholePath)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// main is written out so that one QCoreApplication lives across every benchmark run.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Initialize reads the benchmark flags from argc and argv and removes them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
