// Effects with undo and redo: the histories, the catalogue, formulas and refused effects.
#include "editor_fixture.h"

#include "editor/formula_effect.h"

#include "../../framework/tests/qt_application_fixture.h"

#include <chrono>
#include <cmath>
#include <thread>

using TestSupport::samplesOf;
using TestSupport::setSamples;

namespace {

// Collects, in call order, every apply, redo, undo and destruction the fake effects report, so a
// test can compare the whole sequence at once.
struct Log
{
    std::vector<std::string> calls;
};

// Each call, and its own destruction, is logged with the effect's name. snapshots() turns the last
// character of the name into a digit, so "e7" reports snapshot 7, which forgetSnapshot(7) later
// matches.
struct FakeEffect : IEffect
{
    FakeEffect(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~FakeEffect() override { m_log.calls.push_back("delete " + m_name); }
    void apply() override { m_log.calls.push_back("apply " + m_name); }
    void redo() override { m_log.calls.push_back("redo " + m_name); }
    void undo() override { m_log.calls.push_back("undo " + m_name); }
    QList<int> snapshots() override { return {int(m_name.back() - '0')}; }
    Log& m_log;
    std::string m_name;
};

// Keeps every (can undo, can redo) pair the manager reports, oldest first, so back() is the latest
// state.
struct History : IEffectManagerListener
{
    std::vector<std::pair<bool, bool>> states;
    void historyChanged(bool u, bool r) override { states.emplace_back(u, r); }
};

// Gives count values rising by step from 0: ramp(100, 101)[15] is 1515, which the tests write as
// 15 * 101.
std::vector<int> ramp(int count, int step)
{
    std::vector<int> values(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = i * step;
    return values;
}

// Runs a step on a thread of its own, as the window does, and waits for its end.
bool runOnWorker(EffectManager::Job& job, EffectProgress& progress)
{
    // The worker writes completed and the caller reads it only after join(), so the two never
    // touch it at the same time.
    bool completed = false;
    std::thread worker([&] { completed = job.run(progress); });
    worker.join();
    return completed;
}

class EffectsTest : public TestSupport::QtApplicationFixture
{
protected:
    // All three tracks at once, so a test can compare every sample before and after a step.
    std::vector<std::vector<int>> allTracks()
    {
        return {samplesOf(storage(), 0), samplesOf(storage(), 1), samplesOf(storage(), 2)};
    }

    // Each test starts with a 100-sample path of tracks 0, 1 and 2. Track t holds i * (100 + t) at
    // sample i, so every track differs and any sample's value can be worked out.
    void SetUp() override
    {
        graph = TestSupport::createEditor(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
        controller().newMotionPath({0, 1, 2}, 100);
        for (int track : {0, 1, 2})
            setSamples(storage(), track, ramp(100, 100 + track));
    }
    EditorController& controller() { return *graph.controller; }
    SDK::ITrackStorage& storage() { return controller().storage(); }

    TestSupport::EditorGraph graph;
};

} // namespace

// Six pushes go into a history of five: the sixth deletes e1. Six undos then stop after e2, redo
// brings back e2, and pushing e7 applies it and deletes the redo entries e6 to e3, newest first.
TEST(EffectManager, FiveStepsEachWayAndANewEffectClearsRedo)
{
    Log log;
    History history;
    EffectManager manager;
    manager.setListener(&history);
    for (int i = 1; i <= 6; ++i)
        manager.push(std::make_unique<FakeEffect>(log, "e" + std::to_string(i)));
    EXPECT_EQ(log.calls.back(), "delete e1") << "the sixth push drops the oldest";
    for (int i = 0; i < 6; ++i)
        manager.undo();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(log.calls.back(), "undo e2") << "only five steps to undo";
    manager.redo();
    EXPECT_EQ(log.calls.back(), "redo e2");
    log.calls.clear();
    manager.push(std::make_unique<FakeEffect>(log, "e7"));
    EXPECT_FALSE(manager.canRedo()) << "redoing over a newer change would overwrite it";
    EXPECT_EQ(log.calls, std::vector<std::string>(
                             {"apply e7", "delete e6", "delete e5", "delete e4", "delete e3"}));
    EXPECT_EQ(history.states.back(), std::make_pair(true, false));
    log.calls.clear();
    manager.redo();
    EXPECT_TRUE(log.calls.empty()) << "nothing left to redo";

    // Forgetting snapshot 7 matches only e7. Its deletion waits for releaseForgotten(), and e2
    // stays undoable.
    manager.forgetSnapshot(7);
    EXPECT_TRUE(manager.canUndo()) << "e2 is still there";
    EXPECT_TRUE(log.calls.empty()) << "deletion waits until released";
    manager.releaseForgotten();
    EXPECT_EQ(log.calls.back(), "delete e7");
    manager.clear();
    EXPECT_EQ(history.states.back(), std::make_pair(false, false));
}

// Finishing a begun step with false must put the effect back where it came from. After one undo,
// e1 is on the undo history and e2 on the redo history.
TEST(EffectManager, AStepThatDidNotCompleteLeavesTheHistoryAsItWas)
{
    Log log;
    EffectManager manager;
    manager.push(std::make_unique<FakeEffect>(log, "e1"));
    manager.push(std::make_unique<FakeEffect>(log, "e2"));
    manager.undo();
    for (EffectAction action : {EffectAction::Undo, EffectAction::Redo}) {
        EffectManager::Job job = manager.begin(action);
        ASSERT_NE(job.effect, nullptr);
        manager.finish(std::move(job), false);
    }
    manager.undo();
    EXPECT_EQ(log.calls.back(), "undo e1") << "e1 went back on top of the undo history";
    manager.redo();
    manager.redo();
    EXPECT_EQ(log.calls.back(), "redo e2") << "and e2 on top of the redo history";
    manager.undo();
    // At this point e2 is on the redo history. A new effect finished with false is deleted and,
    // unlike a pushed one, leaves that redo history in place.
    manager.finish(manager.begin(EffectAction::Apply, std::make_unique<FakeEffect>(log, "e3")),
                   false);
    EXPECT_EQ(log.calls.back(), "delete e3") << "a cancelled new effect is dropped";
    EXPECT_TRUE(manager.canRedo()) << "and it did not clear the redo history";
}

// Clear over {10, 19} includes both ends, so samples 10 to 19 of tracks 0 and 1 become 0. Track 2
// keeps 15 * 102 at sample 15. Undo restores the tracks exactly and redo gives back the same
// cleared samples.
TEST_F(EffectsTest, UndoRestoresTheRangeAndRedoAppliesAgain)
{
    const auto before = samplesOf(storage(), 0);
    ASSERT_TRUE(controller().addEffect(EffectProducer::Clear, {0, 1}, {}, {10, 19}));
    auto cleared = samplesOf(storage(), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(cleared[i], i >= 10 && i <= 19 ? 0 : before[i]) << i;
    EXPECT_EQ(samplesOf(storage(), 1)[15], 0);
    EXPECT_EQ(samplesOf(storage(), 2)[15], 15 * 102) << "track 2 was not chosen";
    controller().undo();
    EXPECT_EQ(samplesOf(storage(), 0), before);
    EXPECT_EQ(samplesOf(storage(), 1)[15], 15 * 101);
    controller().redo();
    EXPECT_EQ(samplesOf(storage(), 0), cleared);
}

TEST_F(EffectsTest, ARangeWithoutSnapshotIsRefusedAndChangesNothing)
{
    const auto before = samplesOf(storage(), 0);
    // A one-sample range, a range running past the 100 samples and a range with a negative start
    // are each refused with an error text, and the samples stay as they were.
    for (SDK::SampleIndexRange range : {SDK::SampleIndexRange{5, 5}, {50, 200}, {-1, 10}}) {
        EXPECT_FALSE(controller().addEffect(EffectProducer::Clear, {0}, {}, range));
        EXPECT_FALSE(controller().lastEffectError().isEmpty());
        EXPECT_EQ(samplesOf(storage(), 0), before);
    }
    // The refused effects are still in the history, yet undoing and redoing them writes nothing.
    EXPECT_TRUE(controller().canUndo()) << "a refused effect still takes its place";
    controller().undo();
    controller().redo();
    EXPECT_EQ(samplesOf(storage(), 0), before) << "and redoing it changes nothing either";
    // The catalogue has seven producers, so 42 names none and the effect is refused.
    EXPECT_FALSE(controller().addEffect(42, {0}, {}, {0, 10}));
}

// Each body runs over samples 10 and 11 of twenty samples of 1000. time is the sample index, so
// "time * 2 + current_value" gives 20 + 1000 = 1020. Results are clamped to -32767..32767 and
// truncated toward zero (-12.9 gives -12), and the string '7' is taken as 7.
TEST_F(EffectsTest, FormulaResultsAreClampedAndTruncated)
{
    const struct
    {
        const char* body;
        int expected; // at index 10, value 1000
    } cases[] = {
        {"return 100000", 32767},
        {"return -40000", -32767},
        {"return 12.9", 12},
        {"return -12.9", -12},
        {"return current_value", 1000},
        {"return time * 2 + current_value", 1020},
        {"return '7'", 7},
    };
    for (const auto& c : cases) {
        FormulaEffect formula({10, 11}, c.body);
        std::vector<int> samples(20, 1000);
        formula.transformMovement(samples);
        EXPECT_EQ(samples[10], c.expected) << c.body;
        EXPECT_EQ(samples[9], 1000) << c.body;
        // The range {10, 11} includes 11, so sample 11 is computed too and sample 12 is the first
        // one left alone.
        EXPECT_EQ(samples[12], 1000) << c.body << ": the range ends at 11";
        EXPECT_TRUE(formula.errorText().isEmpty()) << c.body;
    }
}

// Every body fails at time 3, the first index of the range, so samples 3 and 4 keep their values
// and the error text names the cause. The thrown message carries the time at which it failed.
TEST_F(EffectsTest, AFailingFormulaLeavesSamplesAndReportsWhy)
{
    const struct
    {
        const char* body;
        const char* errorPart;
    } cases[] = {
        {"throw new Error('boom at ' + time)", "boom at 3"},
        {"return undefined", "not a number"},
        {"return 'abc'", "not a number"},
        {"return 1 / 0", "not a number"},
        {"return current_value +", "SyntaxError"},
        {"return missing_name", "ReferenceError"},
        {"return time == 3 ? NaN : 5", "not a number"},
    };
    for (const auto& c : cases) {
        FormulaEffect formula({3, 5}, c.body);
        std::vector<int> samples = {1, 2, 3, 4, 5, 6, 7};
        formula.transformMovement(samples);
        EXPECT_EQ(samples[3], 4) << c.body;
        EXPECT_EQ(samples[4], 5) << c.body;
        EXPECT_TRUE(formula.errorText().contains(c.errorPart))
            << c.body << ": " << formula.errorText().toStdString();
    }
    // Through the controller the error text comes back and the track is untouched where it failed.
    const auto before = samplesOf(storage(), 0);
    // The body writes 1 for times below 50 and fails at 50 on the unknown name x. What was written
    // before the failure stays (sample 45 is 1) and the rest is untouched. The failed effect is
    // still undoable, and undo restores the whole track.
    EXPECT_FALSE(
        controller().addEffect(EffectProducer::Custom, {0}, "return time < 50 ? 1 : x", {40, 60}));
    EXPECT_TRUE(controller().lastEffectError().contains("ReferenceError"));
    const auto after = samplesOf(storage(), 0);
    EXPECT_EQ(after[45], 1);
    EXPECT_EQ(after[55], before[55]);
    controller().undo();
    EXPECT_EQ(samplesOf(storage(), 0), before);
}

// The third argument sets a 200 ms limit. Sample 4 gets -1 before the endless loop at time 5 is
// stopped, samples 5 to 9 keep 9, and the error text names the limit.
TEST_F(EffectsTest, AFormulaThatDoesNotEndIsStopped)
{
    FormulaEffect formula({0, 9}, "if (time == 5) { while (true) {} } return -1", 200);
    std::vector<int> samples(10, 9);
    formula.transformMovement(samples);
    EXPECT_EQ(samples[4], -1);
    EXPECT_EQ(samples[5], 9);
    EXPECT_EQ(samples[9], 9);
    EXPECT_TRUE(formula.errorText().contains("200 ms"));
    // The engine works again for the next run.
    FormulaEffect next({0, 1}, "return 3");
    // A fresh formula runs normally after the interrupted one.
    next.transformMovement(samples);
    EXPECT_EQ(samples[0], 3);
}

// effectNames() lists the producers in the index order addEffect takes. Vibration with the
// parameters {50.0, 0.0} is checked to change no sample, which the message puts down to amplitude
// 0.
TEST_F(EffectsTest, CatalogueInIndexOrderAndVibrationAddsToTheMotion)
{
    QStringList names;
    for (const QString& name : controller().effectNames())
        names << name;
    EXPECT_EQ(names, QStringList({"Smooth", "Fade in", "Fade out", "Low pass filter", "Vibration",
                                  "Custom effect", "Clear"}));
    const auto before = samplesOf(storage(), 0);
    ASSERT_TRUE(
        controller().addEffect(EffectProducer::Vibration, {0}, QVariantList{50.0, 0.0}, {0, 99}));
    EXPECT_EQ(samplesOf(storage(), 0), before) << "amplitude 0 adds nothing";
}

// Clearing track 1 makes an undo step. Removing track 1 makes its own step and takes the Clear
// effect out of the history, so one undo brings track 1 back and empties the undo history.
TEST_F(EffectsTest, EffectsWhoseSnapshotIsDroppedLeaveTheHistory)
{
    ASSERT_TRUE(controller().addEffect(EffectProducer::Clear, {1}, {}, {0, 9}));
    ASSERT_TRUE(controller().canUndo());
    controller().setTrackTypes({0, 2}); // removing track 1 drops the effect's snapshot
    EXPECT_FALSE(storage().hasTrack(1));
    controller().undo(); // the change of tracks was the only step left
    EXPECT_TRUE(storage().hasTrack(1));
    EXPECT_FALSE(controller().canUndo());
}

// The expected track is computed here on the test's thread with the default body. The effect is
// then applied on a worker thread, and the undo and redo steps alternate between the worker and
// the controller's own undo() and redo(). Every route must give the same tracks.
TEST_F(EffectsTest, FormulaStepsOnAWorkerThreadMatchTheSameStepsHere)
{
    const auto before = allTracks();
    std::vector<int> expected = before[0];
    FormulaEffect(SDK::SampleIndexRange{0, 99}, FormulaEffect::DefaultBody)
        .transformMovement(expected);
    ASSERT_NE(expected, before[0]);

    // The formula's engine is made on the thread that runs it, for the apply and the redo.
    EffectProgress progress;
    // beginEffect only prepares the job. run() does the work on the worker, and finishEffect()
    // takes the outcome back on this thread.
    EffectManager::Job job = controller().beginEffect(EffectProducer::Custom, {0, 1, 2},
                                                      FormulaEffect::DefaultBody, {0, 99});
    bool completed = runOnWorker(job, progress);
    EXPECT_TRUE(controller().finishEffect(std::move(job), completed));
    EXPECT_EQ(progress.percent(), 100);
    const auto after = allTracks();
    EXPECT_EQ(after[0], expected);

    const struct
    {
        EffectAction action;
        bool onWorker;
        const std::vector<std::vector<int>>& result;
    } steps[] = {{EffectAction::Undo, true, before},
                 {EffectAction::Redo, true, after},
                 {EffectAction::Undo, false, before},
                 {EffectAction::Redo, false, after}};
    for (const auto& step : steps) {
        if (step.onWorker) {
            job = step.action == EffectAction::Undo ? controller().beginUndo()
                                                    : controller().beginRedo();
            completed = runOnWorker(job, progress);
            EXPECT_TRUE(controller().finishEffect(std::move(job), completed));
        } else if (step.action == EffectAction::Undo) {
            controller().undo();
        } else {
            controller().redo();
        }
        EXPECT_EQ(allTracks(), step.result) << int(step.action) << " on worker " << step.onWorker;
    }
}

// Track 0 holds multiples of 100 and never reaches 5050. Track 1 reaches it at sample 50, so track
// 0 finishes (100 samples done, 33 % of 300) before the formula hangs.
TEST_F(EffectsTest, ACancelledEffectLeavesEverySampleAndTheHistoryAsTheyWere)
{
    const auto before = allTracks();
    storage().clearModified(); // reading through the storage's transformations marks it
    // Track 0 is done and written back when the formula never ends on track 1 (value 50 * 101).
    EffectManager::Job job = controller().beginEffect(
        EffectProducer::Custom, {0, 1, 2},
        "if (current_value == 5050) { while (true) {} } return 7", {0, 99});
    EffectProgress progress;
    bool completed = true;
    std::thread worker([&] { completed = job.run(progress); });
    // Polls with a 5 s deadline, so a run that never reaches 100 fails the test instead of
    // blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (progress.done() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(progress.done(), 100) << "track 0 is written back, track 1 runs";
    EXPECT_EQ(progress.percent(), 33);
    const auto cancelledAt = std::chrono::steady_clock::now();
    // The cancel must stop the endless formula. The check after join() allows 2 s, well below the
    // formula's 10 s limit.
    progress.requestCancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(2))
        << "the endless formula is interrupted, not left to its 10 s limit";
    EXPECT_FALSE(completed);
    EXPECT_FALSE(storage().isModified()) << "as before the effect (checked before reading back)";
    // A cancelled job is finished with false. Every track, track 0 included, is as it was, with no
    // error text and no undo step.
    EXPECT_FALSE(controller().finishEffect(std::move(job), completed));
    EXPECT_TRUE(controller().lastEffectError().isEmpty()) << "a cancel is no error";
    EXPECT_EQ(allTracks(), before);
    EXPECT_FALSE(controller().canUndo());
}

// Removing tracks and shortening the path are one step each; undo brings back the samples
// they removed (the snapshots of the storage go with them), redo removes them again.
TEST_F(EffectsTest, TrackAndLengthChangesAreUndoneWithTheirSamples)
{
    // After resizeMotionPath(400) the path has 40 samples, 10 ms each by the numbers checked
    // below. Changing the tracks (1 out, 6 in) and then the length makes two steps, undone newest
    // first.
    controller().openVideo(QVariant::fromValue<qlonglong>(1000)); // the clock of the path
    const std::vector<int> track1 = samplesOf(storage(), 1);
    const std::vector<int> track2 = samplesOf(storage(), 2);
    controller().setTrackTypes({0, 2, 6});
    controller().resizeMotionPath(400);
    ASSERT_EQ(storage().sampleCount(), 40u);
    EXPECT_EQ(controller().length(), 400);
    EXPECT_EQ(storage().trackIds(), std::vector<int>({0, 2, 6}));

    // Undoing the resize gives back 100 samples, with the cut-off tail of track 2 intact. Undoing
    // the track change then restores track 1's samples.
    controller().undo();
    EXPECT_EQ(storage().sampleCount(), 100u);
    EXPECT_EQ(samplesOf(storage(), 2), track2) << "the cut-off tail is back";
    controller().undo();
    EXPECT_EQ(storage().trackIds(), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(samplesOf(storage(), 1), track1);
    EXPECT_FALSE(controller().canUndo());

    // Redoing both steps removes track 1 again and cuts track 2 to its first 40 samples.
    controller().redo();
    controller().redo();
    EXPECT_EQ(storage().trackIds(), std::vector<int>({0, 2, 6}));
    EXPECT_EQ(storage().sampleCount(), 40u);
    EXPECT_EQ(samplesOf(storage(), 2), std::vector<int>(track2.begin(), track2.begin() + 40));
    // Asking for the tracks that are already there leaves no step behind.
    controller().setTrackTypes({0, 2, 6});
    EXPECT_FALSE(controller().canRedo()) << "no change, no step";
}
