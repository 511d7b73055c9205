/*
 * Tests the funscript support in five areas. First, parsing one file's JSON, with its error
 * messages and the repairs it reports. Second, the multi-axis "axes" list and its ids. Third,
 * mapping positions 0..100 onto samples ±32767, and sampling and simplifying curves. Fourth,
 * naming the files of a set by an axis suffix. Fifth, reading, importing and exporting whole sets
 * through a bare track storage in a temporary folder. Test texts use single quotes that quoted()
 * turns into JSON quotes, and curveAt gives the reference linear curve that exported actions are
 * measured against.
 */
#include "test_support.h"

#include "sdk/funscript.h"
#include "sdk/track_ids.h"
#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <random>

#include <sys/stat.h>

using namespace SDK;
using namespace SdkTest;

namespace {

// Swaps every ' for " so the JSON texts below can be written without escaping; as a result a case
// can hold no literal apostrophe.
std::string quoted(std::string text)
{
    for (char& c : text)
        if (c == '\'')
            c = '"';
    return text;
}

// The exported curve's position at a time: linear between actions, held outside them.
double curveAt(const std::vector<FunscriptAction>& actions, double timeMs)
{
    // actions must be non-empty and in strictly rising time, since the step below divides by the
    // gap; for (0, 0) and (10, 100), time 2.5 gives 25.
    if (timeMs <= actions.front().atMs)
        return actions.front().position;
    for (std::size_t i = 1; i < actions.size(); ++i) {
        if (timeMs <= actions[i].atMs) {
            const FunscriptAction& a = actions[i - 1];
            const FunscriptAction& b = actions[i];
            return a.position + (b.position - a.position) * (timeMs - a.atMs) / (b.atMs - a.atMs);
        }
    }
    return actions.back().position;
}

bool writeText(const QString& path, const std::string& text)
{
    return writeFile(path, Bytes(text.begin(), text.end()));
}

TEST(FunscriptReader, RefusesMalformedFilesWithTheReasonAndPlace)
{
    // 100 nested lists under an unknown key: values that are skipped still count toward the
    // nesting limit.
    const std::string deep =
        "{'x':" + std::string(100, '[') + std::string(100, ']') + ",'actions':[]}";
    // Places are 1-based: in the three-line case the third line is "    {'at': 0, 'pos': }", and
    // its '}' at column 22 is where the value of "pos" was due.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1, column 1: expected a funscript object"},
        {"[]", "expected a funscript object"},
        {"{}", "no \"actions\" list"},
        {"{'actions':{}}", "expected a list for \"actions\""},
        {"{'actions':[1]}", "expected an object for action 1"},
        {"{'actions':[{'at':0}]}", "action 1 lacks \"pos\""},
        {"{'actions':[{'pos':0}]}", "action 1 lacks \"at\""},
        {"{'actions':[{'at':0,'pos':'50'}]}", "\"pos\" of action 1 must be a number"},
        {"{'actions':[{'at':0,'pos':1,'at':5}]}", "action 1 has \"at\" twice"},
        {"{'actions':[{'at':0,'pos':1},{'at':-5,'pos':1}]}", "action 2 has the time -5 ms"},
        {"{'actions':[{'at':1e300,'pos':1}]}", "beyond the longest motion path"},
        {"{'actions':[{'at':1,'pos':1e999}]}", "is not a finite number"},
        {"{'actions':[{'at':01,'pos':1}]}", "expected ',' or '}' in an action"},
        {"{'actions':[{'at':1.,'pos':1}]}", "digits after a decimal point"},
        {"{'actions':[{'at':1,'pos':1},]}", "expected an object for action 2"},
        {"{'actions':[],'actions':[]}", "\"actions\" appears twice"},
        {"{'actions':[]} []", "text after the funscript object"},
        {"{'actions':[]", "expected ',' or '}' in the funscript object"},
        {"{'act", "a string that is not closed"},
        {"{'a\\x':1}", "an unknown escape"},
        {"{'a\\u12':1}", "four hexadecimal digits"},
        {"{'a':tru,'actions':[]}", "expected a value"},
        {"{'inverted':1,'actions':[]}", "expected true or false"},
        {"{'a':'\x01','actions':[]}", "a control character"},
        {"{\n  'actions': [\n    {'at': 0, 'pos': }",
         "line 3, column 22: \"pos\" of action 1 must be"},
        {deep, "nested more than 64 levels"},
        // UTF-16, with or without a byte order mark, either byte order.
        {std::string("\xFF\xFE{\0}\0", 6), "UTF-16 text: a funscript is read as UTF-8"},
        {std::string("\xFE\xFF\0{\0}", 6), "UTF-16 text"},
        {std::string("{\0'\0", 4), "UTF-16 text"},
        {std::string("\0{\0'", 4), "UTF-16 text"},
        // The "axes" list of a multi-axis file.
        {"{'axes':{}}", "expected a list for \"axes\""},
        {"{'axes':[],'axes':[]}", "\"axes\" appears twice"},
        {"{'axes':[1]}", "expected an object for entry 1 of \"axes\""},
        {"{'axes':[{'actions':[]}]}", "entry 1 of \"axes\" lacks \"id\""},
        {"{'axes':[{'id':'R0','id':'R1','actions':[]}]}", "entry 1 of \"axes\" has \"id\" twice"},
        {"{'axes':[{'id':0,'actions':[]}]}", "\"id\" of entry 1 of \"axes\" must be a string"},
        {"{'axes':[{'id':'V0'},{'id':'R0'}]}", "axis \"R0\" lacks \"actions\""},
        {"{'axes':[{'id':'R0','actions':[],'actions':[]}]}",
         "entry 1 of \"axes\" has \"actions\" twice"},
        {"{'axes':[{'id':'R0','actions':{}}]}", "expected a list for \"actions\" of axis \"R0\""},
        {"{'axes':[{'actions':[{'at':0}],'id':'L2'}]}",
         "column 30: action 1 of axis \"L2\" lacks \"pos\""},
        {"{'axes':[{'id':'R1','actions':[{'at':-1,'pos':5}]}]}",
         "action 1 of axis \"R1\" has the time -1 ms"},
        {"{'axes':[{'id':'R0','actions':[]},{'id':'L1','actions':[]},{'id':'R0','actions':[]}]}",
         "axis \"R0\" appears twice in \"axes\""},
        {"{'axes':[{'id':'V0','actions':[1,]}]}", "expected a value"},
        {"{'axes':[{'id':'R0','actions':[]}", "expected ',' or ']' in \"axes\""},
    };
    // The cases hold to strict JSON: a leading zero as in 01, a bare 1. and a trailing comma are
    // each refused with their own message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Funscript script;
        // The script starts with one action, so the check after the parse shows that a failed
        // parse leaves actions empty.
        script.actions.push_back({});
        std::string error;
        EXPECT_FALSE(parseFunscript(quoted(c.text), script, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(script.actions.empty());
    }
}

TEST(FunscriptReader, ReadsActionsAndSkipsWhatItDoesNotKnow)
{
    const std::string text =
        quoted("\xEF\xBB\xBF{'version':'1.0','metadata':{'tags':['a',{'b':null}],"
               "'n':-1.5e3},'actions':[{'at':0,'pos':10,'x':[1]},"
               "{'at':12.5,'pos':42.25}],'range':90,'k\\u00e9y':true}");
    Funscript script;
    std::string error;
    ASSERT_TRUE(parseFunscript(text, script, error)) << error;
    ASSERT_EQ(script.actions.size(), 2u);
    EXPECT_EQ(script.actions[1].atMs, 12.5);
    EXPECT_EQ(script.actions[1].position, 42.25);
    EXPECT_TRUE(script.repairs.empty());
}

TEST(FunscriptReader, RepairsOrderDuplicatesRangeAndInversionAndSaysSo)
{
    const std::string text =
        quoted("{'inverted':true,'actions':[{'at':20,'pos':130},{'at':0,'pos':"
               "10},{'at':20,'pos':30},{'at':10,'pos':-5},{'at':20,'pos':40}]}");
    Funscript script;
    std::string error;
    // Inversion maps p to 100 − p, so 130, 10, 30, −5 and 40 become −30, 90, 70, 105 and 60.
    // Clamping turns −30 into 0 and 105 into 100; the first clamped is action 1. After sorting,
    // the three at 20 ms keep their written order 0, 70, 60, and 60 is kept. This leaves (0, 90),
    // (10, 100) and (20, 60).
    ASSERT_TRUE(parseFunscript(text, script, error)) << error;
    // Inverted first, then clamped; of the three actions at 20 ms the last written wins.
    ASSERT_EQ(script.actions.size(), 3u);
    EXPECT_EQ(script.actions[0].atMs, 0);
    EXPECT_EQ(script.actions[0].position, 90);
    EXPECT_EQ(script.actions[1].position, 100);
    EXPECT_EQ(script.actions[2].atMs, 20);
    EXPECT_EQ(script.actions[2].position, 60);
    // Repairs are reported in the order clamp, sort, duplicates; two duplicates were dropped.
    ASSERT_EQ(script.repairs.size(), 3u);
    EXPECT_NE(script.repairs[0].find("2 position(s) outside 0..100 clamped (first action 1"),
              std::string::npos);
    EXPECT_NE(script.repairs[1].find("sorted"), std::string::npos);
    EXPECT_NE(script.repairs[2].find("2 action(s) at a time already taken"), std::string::npos);
}

// Every axis id: the seat's six go to their tracks, the others are skipped with a note naming
// them; an entry of any id may come with its own "inverted" and its members in any order.
TEST(FunscriptReader, TakesEachAxisOfTheAxesListToItsTrack)
{
    // Ids are matched case-sensitively: l0 and R3 are no seat axis, and only the six seat ids map
    // back through funscriptAxisId.
    const struct
    {
        const char* id;
        int track;
    } cases[] = {{"L0", DownUpMovement},
                 {"R2", RearFrontRotation},
                 {"R1", LeftRightRotation},
                 {"R0", LeftRightHorizontalRotation},
                 {"L2", LeftRightMovement},
                 {"L1", RearFrontMovement},
                 {"A0", NoTrack},
                 {"A1", NoTrack},
                 {"A2", NoTrack},
                 {"V0", NoTrack},
                 {"V1", NoTrack},
                 {"V2", NoTrack},
                 {"l0", NoTrack},
                 {"R3", NoTrack},
                 {"", NoTrack}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(funscriptAxisTrack(c.id), c.track);
        if (c.track != NoTrack) {
            EXPECT_EQ(funscriptAxisId(c.track), c.id);
        }
        // The actions before the id: an axis the seat has not is skipped whatever its actions.
        const std::string text =
            quoted("{'actions':[],'axes':[{'actions':[{'at':0,'pos':20},{'at':10,'pos':-3}],"
                   "'inverted':true,'id':'") +
            c.id + quoted("'}]}");
        // The entry is inverted: 20 and −3 become 80 and 103, and 103 is clamped to 100; the note
        // quotes the inverted value of action 2.
        Funscript script;
        std::string error;
        ASSERT_TRUE(parseFunscript(text, script, error)) << error;
        // A skipped axis leaves the empty main list counted as the file's axis, while a taken axis
        // makes the same empty list no axis at all.
        if (c.track == NoTrack) {
            EXPECT_TRUE(script.axes.empty());
            EXPECT_TRUE(script.hasMainAxis) << "the file's own axis stays, at rest";
            ASSERT_EQ(script.repairs.size(), 1u);
            EXPECT_EQ(script.repairs[0],
                      "axes the seat has no axis for skipped: \"" + std::string(c.id) + "\"");
            continue;
        }
        EXPECT_FALSE(script.hasMainAxis) << "an empty main list beside axes is no axis";
        ASSERT_EQ(script.axes.size(), 1u);
        EXPECT_EQ(script.axes[0].trackId, c.track);
        ASSERT_EQ(script.axes[0].actions.size(), 2u);
        EXPECT_EQ(script.axes[0].actions[0].position, 80);
        EXPECT_EQ(script.axes[0].actions[1].position, 100);
        ASSERT_EQ(script.repairs.size(), 1u);
        EXPECT_EQ(script.repairs[0], "axis " + std::string(c.id) +
                                         ": 1 position(s) outside 0..100 clamped (first action "
                                         "2: 103)");
    }
}

// What real multi-axis files carry around the actions, and the empty lists.
TEST(FunscriptReader, ReadsMultiAxisFilesAsToolsWriteThem)
{
    // Per case: whether the main list counts as an axis, its action count, the tracks taken from
    // "axes" in file order, and the repairs word for word.
    const struct
    {
        const char* name;
        std::string text;
        bool hasMainAxis;
        std::size_t mainActions;
        std::vector<int> axisTracks;
        std::vector<std::string> repairs;
    } cases[] = {
        {"metadata, range, floats, top-level inverted for the main list only",
         "{'version':'1.0','inverted':true,'range':90,'metadata':{'title':'t','chapters':[{'name':"
         "'a','startTime':'00:00:01.000'}],'bookmarks':[]},'actions':[{'at':0.5,'pos':10.25}],"
         "'axes':[{'id':'R0','actions':[{'at':0,'pos':10},{'at':12.5,'pos':42.5}],'range':80},"
         "{'id':'L1','inverted':false,'actions':[{'at':3,'pos':1}],'extra':{'x':[1,2]}}]}",
         true,
         1,
         {3, 5},
         {}},
        {"an empty axes list", "{'actions':[{'at':0,'pos':1}],'axes':[]}", true, 1, {}, {}},
        {"axes and no main list",
         "{'axes':[{'id':'L2','actions':[{'at':0,'pos':1}]}]}",
         false,
         0,
         {4},
         {}},
        {"neither main actions nor axes", "{'actions':[],'axes':[]}", true, 0, {}, {}},
        {"an axis with no actions",
         "{'actions':[],'axes':[{'id':'R2','actions':[]}]}",
         false,
         0,
         {1},
         {}},
        {"repairs of the main list first, then the axes', then the skipped",
         "{'axes':[{'id':'V0','actions':[]},{'id':'R1','actions':[{'at':5,'pos':1},{'at':0,'pos':"
         "1}]},{'id':'V0','actions':[]},{'id':'A1','actions':[]}],'actions':[{'at':0,'pos':1},"
         "{'at':0,'pos':2}]}",
         true,
         1,
         {2},
         {"1 action(s) at a time already taken dropped (the last one kept)",
          "axis R1: actions were not in time order: sorted",
          "axes the seat has no axis for skipped: \"V0\", \"A1\""}},
    };
    // In the last case V0 appears twice, yet it is named once and is no error, unlike a repeated
    // seat id. R1 is track 2 and its two actions get sorted. The main list keeps one of its two
    // actions at 0 ms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Funscript script;
        std::string error;
        ASSERT_TRUE(parseFunscript(quoted(c.text), script, error)) << error;
        EXPECT_EQ(script.hasMainAxis, c.hasMainAxis);
        EXPECT_EQ(script.actions.size(), c.mainActions);
        std::vector<int> tracks;
        for (const FunscriptAxis& axis : script.axes)
            tracks.push_back(axis.trackId);
        EXPECT_EQ(tracks, c.axisTracks);
        EXPECT_EQ(script.repairs, c.repairs);
    }
    // Floats kept, and the top-level "inverted" applied to the main list only.
    Funscript script;
    std::string error;
    // The top-level inverted turns 10.25 into 89.75 in the main list, while the R0 axis keeps 42.5
    // as written.
    ASSERT_TRUE(parseFunscript(quoted(cases[0].text), script, error)) << error;
    EXPECT_EQ(script.actions[0].atMs, 0.5);
    EXPECT_EQ(script.actions[0].position, 89.75);
    EXPECT_EQ(script.axes[0].actions[1].atMs, 12.5);
    EXPECT_EQ(script.axes[0].actions[1].position, 42.5);
}

// Ids from a file are shown short and printable, and a long list of them is cut.
TEST(FunscriptReader, NotesOfSkippedAxesStayShort)
{
    // Twelve V entries (V0 to V9, then V0 and V1 again) plus one id of 5000 x's ending in a
    // newline. That makes 11 distinct ids: 8 are named and 3 counted, so repeated ids count once.
    std::string axes;
    for (int i = 0; i < 12; ++i)
        axes += (i ? ",{'id':'V" : "{'id':'V") + std::to_string(i % 10) + "','actions':[]}";
    axes += ",{'id':'" + std::string(5000, 'x') + "\\n'}";
    Funscript script;
    std::string error;
    ASSERT_TRUE(parseFunscript(quoted("{'actions':[],'axes':[" + axes + "]}"), script, error))
        << error;
    ASSERT_EQ(script.repairs.size(), 1u);
    EXPECT_EQ(script.repairs[0], "axes the seat has no axis for skipped: \"V0\", \"V1\", \"V2\", "
                                 "\"V3\", \"V4\", \"V5\", \"V6\", \"V7\" and 3 more");
    Funscript odd;
    // The newline of a\nb is shown as ?, and the entry of a skipped axis may lack actions.
    ASSERT_TRUE(parseFunscript(quoted("{'axes':[{'id':'a\\nb'}]}"), odd, error)) << error;
    EXPECT_EQ(odd.repairs.back(), "axes the seat has no axis for skipped: \"a?b\"");
}

// Positions map linearly onto −32767..32767 with 50 at 0, are clamped outside 0..100, and halves
// round away from zero: 25 gives −16383.5 → −16384, and 50.5 gives 327.67 → 328.
TEST(FunscriptCurve, MapsPositionsOntoTheMovementRange)
{
    const struct
    {
        double position;
        int sample;
    } cases[] = {{0, -32767}, {50, 0},       {100, 32767}, {25, -16384},
                 {75, 16384}, {-20, -32767}, {130, 32767}, {50.5, 328}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(funscriptPositionToSample(c.position), c.sample);
    }
    EXPECT_DOUBLE_EQ(sampleToFunscriptPosition(-32767), 0.0);
    EXPECT_DOUBLE_EQ(sampleToFunscriptPosition(32767), 100.0);
}

TEST(FunscriptCurve, SamplesLinearlyAndHoldsTheEnds)
{
    const std::vector<FunscriptAction> actions{{5, 0}, {25, 100}, {26, 50}};
    EXPECT_EQ(funscriptSampleCount(actions, 10), 3u);
    // Sampled at 0, 10, 20, 30 and 40 ms: 0 ms holds the first position 0 (−32767), 10 ms lies at
    // position 25 and 20 ms at 75. From 26 ms on the last position, 50, holds, so samples past the
    // count of 3 stay at rest.
    EXPECT_EQ(sampleFunscript(actions, 10, 5), (std::vector<int>{-32767, -16384, 16384, 0, 0}));
    // No actions give rest for every sample asked for.
    EXPECT_EQ(sampleFunscript({}, 10, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(funscriptSampleCount({{FunscriptMaxTimeMs, 0}}, 1), MaxSampleCount);
}

// An import lasts as long as the movie it is for, or as the set itself when that is unknown.
TEST(FunscriptCurve, ImportLengthIsTheMoviesCappedOrTheSets)
{
    // The set is 2995 ms long, 300 samples at 10 ms. A movie length becomes length / 10 samples:
    // 120000 gives 12000 and 1009 gives 100. Zero and negative lengths give the set's 300. 3000 +
    // FunscriptMaxTailMs is taken, but 10 ms more is not, nor a length past MaxSampleCount
    // samples.
    FunscriptSet set;
    set.trackIds = {0, 1};
    set.scripts = {{{{0, 50}, {2995, 60}}, {}}, {{{0, 50}, {995, 60}}, {}}};
    const struct
    {
        std::int64_t lengthMs;
        std::uint32_t sampleCount;
    } cases[] = {
        {120000, 12000},
        {1009, 100}, // shorter than the set: its end is left out
        {0, 300},
        {-1, 300},
        {3000 + FunscriptMaxTailMs, 300 + FunscriptMaxTailMs / 10}, // credits and the like
        {3010 + FunscriptMaxTailMs, 300}, // not believed: the set's own length
        {std::int64_t(MaxSampleCount) * 10 + 10, 300},
        {std::numeric_limits<std::int64_t>::max(), 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(funscriptImportSampleCount(set, 10, c.lengthMs), c.sampleCount) << c.lengthMs;
    // With the last argument true, the length is taken even past that tail: (3010 +
    // FunscriptMaxTailMs) / 10.
    EXPECT_EQ(funscriptImportSampleCount(set, 10, 3010 + FunscriptMaxTailMs, true),
              301 + FunscriptMaxTailMs / 10)
        << "a length the user gave is taken as it is";

    // Only actions after the imported length are left out: one exactly at the end is not.
    const struct
    {
        std::int64_t lengthMs;
        bool whole;
    } ends[] = {{3000, true}, {2990, false}, {2999, false}, {4000, true}};
    // The first script now ends at 3000 ms. applyFunscriptSet must return true only when no action
    // lay past the imported length: 3000 and 4000 keep it, 2990 and 2999 do not.
    set.scripts[0].actions.back().atMs = 3000;
    for (const auto& c : ends) {
        auto storage = createBareTrackStorage();
        storage->setSampleCount(funscriptImportSampleCount(set, 10, c.lengthMs));
        EXPECT_EQ(applyFunscriptSet(set, *storage), c.whole) << c.lengthMs;
    }
}

TEST(FunscriptCurve, SimplifiedTrackStaysWithinTheBoundAndSmall)
{
    // Fixed seeds keep the random tracks the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anySample(-32768, 32768);
    const std::size_t count = 6000;
    std::vector<std::vector<int>> tracks(5, std::vector<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        tracks[0][i] = int(20000 * std::sin(double(i) / 150));       // smooth
        tracks[1][i] = anySample(random);                            // noise
        tracks[2][i] = (i / 400) % 2 ? 30000 : -30000;               // steps
        tracks[3][i] = int((i % 97) * 600) - 29000;                  // sawtooth
        tracks[4][i] = int(std::exp(double(i) / 600) * 0.7) - 15000; // one-sided curve
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        SCOPED_TRACE(t);
        // Each export must start at 0 ms, end at the last sample's time, and stay within
        // FunscriptExportErrorBound position units of every sample when read back as a linear
        // curve.
        const std::vector<FunscriptAction> actions = simplifyToFunscript(tracks[t], 10);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions.front().atMs, 0);
        EXPECT_EQ(actions.back().atMs, double(count - 1) * 10);
        double worst = 0;
        for (std::size_t i = 0; i < count; ++i)
            worst = std::max(worst, std::fabs(curveAt(actions, double(i) * 10) -
                                              sampleToFunscriptPosition(tracks[t][i])));
        EXPECT_LE(worst, FunscriptExportErrorBound);
        // Only the smooth sine must also shrink below one action per ten samples; noise may need
        // far more.
        if (t == 0) {
            EXPECT_LT(actions.size(), count / 10);
        }
    }
    // A flat track keeps just its two ends, and an empty one gives no actions.
    EXPECT_EQ(simplifyToFunscript(std::vector<int>(500, 0), 10).size(), 2u);
    EXPECT_TRUE(simplifyToFunscript({}, 10).empty());
}

TEST(FunscriptNames, TellTheAxisFromTheFileName)
{
    // Suffixes name the axis: none is track 0, then pitch 1, roll 2, twist 3, sway 4 and surge 5.
    // The .funscript ending matches in any letter case, and an unknown middle part stays in the
    // base as track 0. A suffix in a folder name is not read, and names without the ending are no
    // track.
    const struct
    {
        std::string path;
        int track;
        std::string base;
    } cases[] = {
        {"/m/film.funscript", 0, "/m/film"},
        {"/m/film.pitch.funscript", 1, "/m/film"},
        {"film.roll.funscript", 2, "film"},
        {"film.twist.funscript", 3, "film"},
        {"film.sway.funscript", 4, "film"},
        {"film.surge.funscript", 5, "film"},
        {"film.Funscript", 0, "film"},
        {"film.other.funscript", 0, "film.other"},
        {"/m/x.roll/film.funscript", 0, "/m/x.roll/film"},
        {"/m/.roll.funscript", 2, "/m/"},
        {"film.json", NoTrack, ""},
        {"/m/funscript", NoTrack, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string base;
        EXPECT_EQ(funscriptTrackOf(c.path, &base), c.track);
        if (c.track != NoTrack) {
            EXPECT_EQ(base, c.base);
            // funscriptFileName and funscriptTrackOf must agree, so each base and track
            // round-trips.
            EXPECT_EQ(funscriptTrackOf(funscriptFileName(base, c.track)), c.track);
        }
    }
}

// Each file test gets its own temporary folder, removed with the fixture; path gives the full name
// of a file in it.
class FunscriptFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string path(const QString& name) const { return dir.filePath(name).toStdString(); }
};

// The round trip riders depend on: a six-axis set on the 10 ms grid, imported, exported in
// either form, read again, keeps every action within one position unit.
TEST_F(FunscriptFiles, SixAxisSetSurvivesImportAndExportInBothForms)
{
    // Actions fall on multiples of 10 ms, 10 to 400 ms apart, at positions 0..100, 400 per axis,
    // one file per axis under in/.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> gapTicks(1, 40), position(0, 100);
    std::vector<std::vector<FunscriptAction>> original(6);
    std::vector<std::string> files;
    for (int id = 0; id < 6; ++id) {
        long long atMs = 10 * gapTicks(random);
        for (int i = 0; i < 400; ++i, atMs += 10 * gapTicks(random))
            original[id].push_back({double(atMs), double(position(random))});
        files.push_back(funscriptFileName(path("in/film"), id));
        QDir().mkpath(dir.filePath("in"));
        ASSERT_TRUE(writeText(QString::fromStdString(files.back()), funscriptText(original[id])));
    }
    // Any member names the whole set: asking from the twist file returns all six, in track order.
    EXPECT_EQ(funscriptSetFiles(files[3]), files);

    FunscriptSet set;
    std::string error;
    ASSERT_TRUE(readFunscriptFiles(files, set, error)) << error;
    auto storage = createBareTrackStorage();
    // The sample count comes from the set at the storage's interval and is set before the set is
    // applied.
    storage->setSampleCount(funscriptSetSampleCount(set, storage->interval()));
    applyFunscriptSet(set, *storage);
    // A trigger track sits beside the six, so the export must leave it out and still give exactly
    // six axes.
    storage->createTrack(Triggers);
    EXPECT_EQ(storage->trackIds(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    for (const FunscriptForm form : {FunscriptForm::FilePerAxis, FunscriptForm::SingleFile}) {
        const bool single = form == FunscriptForm::SingleFile;
        SCOPED_TRACE(single ? "single file" : "file per axis");
        const std::string out = path(single ? "single" : "out");
        std::vector<std::string> written;
        // FilePerAxis writes one file per axis and SingleFile one file carrying all six; either is
        // read back through funscriptSetFiles of its first file.
        ASSERT_TRUE(exportFunscripts(*storage, out + ".funscript", written, error, form)) << error;
        std::vector<std::string> expected;
        for (int id = 0; id < (single ? 1 : 6); ++id)
            expected.push_back(funscriptFileName(out, id));
        EXPECT_EQ(written, expected);

        FunscriptSet back;
        ASSERT_TRUE(readFunscriptFiles(funscriptSetFiles(written[0]), back, error)) << error;
        ASSERT_EQ(back.trackIds, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        for (int id = 0; id < 6; ++id) {
            SCOPED_TRACE(id);
            const auto& exported = back.scripts[std::size_t(id)].actions;
            EXPECT_TRUE(back.scripts[std::size_t(id)].repairs.empty());
            // The last action's time over 10 is about the number of grid samples; the export must
            // use fewer actions than that.
            EXPECT_LT(exported.size(), original[id].back().atMs / 10); // simplified
            double worst = 0;
            for (const FunscriptAction& action : original[id])
                worst =
                    std::max(worst, std::fabs(curveAt(exported, action.atMs) - action.position));
            EXPECT_LE(worst, 1.0);
        }
    }
}

TEST_F(FunscriptFiles, ReadingASetNamesTheFileAtFault)
{
    // Fixtures for the cases: an empty list, an unclosed one, a twist file, m.funscript whose R0
    // entry is also track 3, and main.funscript whose main list and L0 entry are both track 0.
    ASSERT_TRUE(writeText(QString::fromStdString(path("a.funscript")), "{\"actions\":[]}"));
    ASSERT_TRUE(writeText(QString::fromStdString(path("bad.roll.funscript")), "{\"actions\":["));
    const std::string twist = quoted("{'actions':[{'at':0,'pos':5}]}");
    ASSERT_TRUE(writeText(QString::fromStdString(path("m.twist.funscript")), twist));
    ASSERT_TRUE(writeText(QString::fromStdString(path("m.funscript")),
                          quoted("{'actions':[],'axes':[{'id':'R0','actions':[]}]}")));
    ASSERT_TRUE(
        writeText(QString::fromStdString(path("main.funscript")),
                  quoted("{'actions':[{'at':0,'pos':5}],'axes':[{'id':'L0','actions':[]}]}")));
    const struct
    {
        std::vector<std::string> files;
        std::string error;
    } cases[] = {
        {{path("a.funscript"), path("a.funscript")}, "a.funscript: a second file for track 0"},
        {{path("missing.funscript")}, "missing.funscript: No such file or directory"},
        {{path("bad.roll.funscript")}, "bad.roll.funscript: line 1, column 13: expected an object"},
        {{path("a.json")}, "a.json: not a .funscript file"},
        {{dir.path().toStdString() + "/.funscript/"}, "not a .funscript file"},
        // One axis twice: in the list and by a file of the set, either way round, or by the
        // main actions and the list of one file.
        {{path("m.funscript"), path("m.twist.funscript")},
         "m.twist.funscript: a second script for track 3 (Left-Right Horizontal Rotation) after "
         "axis R0 of " +
             path("m.funscript")},
        {{path("m.twist.funscript"), path("m.funscript")},
         "m.funscript: axis R0: a second script for track 3 (Left-Right Horizontal Rotation) "
         "after " +
             path("m.twist.funscript")},
        {{path("main.funscript")}, "main.funscript: axis L0: a second script for track 0"},
    };
    // Messages name the file at fault. For a clash between two files, the later file is blamed and
    // the earlier one named after it, in either order. The bad.roll text is 12 characters, so
    // column 13 is just past its end. m.funscript's empty main list beside axes is no axis and
    // does not clash with track 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        FunscriptSet set;
        std::string error;
        EXPECT_FALSE(readFunscriptFiles(c.files, set, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    FunscriptSet set;
    std::string error;
    ASSERT_TRUE(readFunscriptFiles({path("a.funscript")}, set, error));
    ASSERT_EQ(set.scripts[0].repairs.size(), 1u);
    // An empty action list reads fine, with a note, prefixed by the file, that its track stays at
    // rest.
    EXPECT_EQ(set.scripts[0].repairs[0],
              path("a.funscript") + ": no actions: the track stays at rest");
}

// A multi-axis file with a file of the set beside it: the file's list fills the axes it names
// (an axis only there, too), the file beside its own; the notes name the file and the axis.
TEST_F(FunscriptFiles, AMultiAxisFileAndTheFilesBesideItMakeOneSet)
{
    // film.funscript holds the main list (track 0), R1 (track 2), V0 (no seat axis) and an empty
    // L2 (track 4); film.pitch.funscript beside it is track 1.
    ASSERT_TRUE(writeText(QString::fromStdString(path("film.funscript")),
                          quoted("{'actions':[{'at':0,'pos':0},{'at':100,'pos':100}],'axes':["
                                 "{'id':'R1','actions':[{'at':0,'pos':100}]},"
                                 "{'id':'V0','actions':[{'at':0,'pos':1}]},"
                                 "{'id':'L2','actions':[]}]}")));
    ASSERT_TRUE(writeText(QString::fromStdString(path("film.pitch.funscript")),
                          quoted("{'actions':[{'at':300,'pos':0}]}")));
    const std::vector<std::string> files = funscriptSetFiles(path("film.pitch.funscript"));
    ASSERT_EQ(files.size(), 2u);
    FunscriptSet set;
    std::string error;
    ASSERT_TRUE(readFunscriptFiles(files, set, error)) << error;
    // The multi-axis file's tracks come first, in the order it names them, then the file beside
    // it; the storage later lists tracks in ascending order.
    EXPECT_EQ(set.trackIds, (std::vector<int>{0, 2, 4, 1}));
    std::vector<std::string> repairs;
    for (const Funscript& script : set.scripts)
        repairs.insert(repairs.end(), script.repairs.begin(), script.repairs.end());
    EXPECT_EQ(repairs,
              (std::vector<std::string>{
                  path("film.funscript") + ": axes the seat has no axis for skipped: \"V0\"",
                  path("film.funscript") + ": axis L2: no actions: the track stays at rest"}));

    auto storage = createBareTrackStorage();
    storage->setSampleCount(funscriptSetSampleCount(set, storage->interval()));
    EXPECT_TRUE(applyFunscriptSet(set, *storage));
    // The pitch action at 300 ms sets the length: 300 / 10 + 1 = 31 samples.
    EXPECT_EQ(storage->sampleCount(), 31u);
    EXPECT_EQ(storage->trackIds(), (std::vector<int>{0, 1, 2, 4}));
    // Sample 5 is 50 ms, halfway from 0 to 100, so position 50 and sample 0. At sample 30, pitch
    // holds 0 (−32767), R1 holds 100 (32767) and the empty L2 stays at rest.
    EXPECT_EQ(movementSamples(*storage, 0)[5], 0);
    EXPECT_EQ(movementSamples(*storage, 1)[30], -32767);
    EXPECT_EQ(movementSamples(*storage, 2)[30], 32767);
    EXPECT_EQ(movementSamples(*storage, 4)[30], 0);
}

// The set's members are found with the suffix in any letter case; a folder or a FIFO of a
// member's name is left out with a note, the rest of the set is read.
TEST_F(FunscriptFiles, SetMembersInAnyLetterCaseAndNonFilesSkipped)
{
    for (const char* name :
         {"a.Funscript", "a.pitch.FUNSCRIPT", "a.roll.funscript", "b.pitch.funscript"})
        ASSERT_TRUE(writeText(dir.filePath(name), "{\"actions\":[]}"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("b.funscript"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("b.sway.funscript")).constData(), 0600), 0);

    // One slot per axis in track order, with an empty string where no file exists; the suffix
    // matches in any letter case.
    EXPECT_EQ(funscriptMemberFiles(path("a")),
              (std::vector<std::string>{path("a.Funscript"), path("a.pitch.FUNSCRIPT"),
                                        path("a.roll.funscript"), "", "", ""}));
    std::vector<std::string> skipped;
    EXPECT_EQ(funscriptSetFiles(path("a.roll.funscript"), &skipped),
              (std::vector<std::string>{path("a.Funscript"), path("a.pitch.FUNSCRIPT"),
                                        path("a.roll.funscript")}));
    EXPECT_TRUE(skipped.empty());

    // b.funscript is a folder and b.sway.funscript a FIFO: both are left out with a note, and the
    // set is only the pitch file, which still reads.
    const std::vector<std::string> files = funscriptSetFiles(path("b.pitch.funscript"), &skipped);
    EXPECT_EQ(files, std::vector<std::string>{path("b.pitch.funscript")});
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           path("b.funscript") + ": not a regular file: skipped",
                           path("b.sway.funscript") + ": not a regular file: skipped"}));
    FunscriptSet set;
    std::string error;
    EXPECT_TRUE(readFunscriptFiles(files, set, error)) << error;
}

TEST_F(FunscriptFiles, ExportWritesNothingForTriggersAndReportsAFailedSave)
{
    auto storage = createBareTrackStorage();
    storage->createTrack(RearFrontMovement);
    storage->createTrack(Triggers);
    storage->setSampleCount(3);
    // The flag is cleared first, so the checks after each export show that exporting does not mark
    // the storage modified.
    storage->clearModified();
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(exportFunscripts(*storage, path("x"), written, error)) << error;
    // Only the surge file is written, since the trigger track gives none. Three samples at rest
    // simplify to two actions, at 0 and 20 ms, both at position 50.
    EXPECT_EQ(written, std::vector<std::string>{path("x.surge.funscript")});
    const std::string expected =
        quoted("{'version':'1.0','inverted':false,'range':100,'actions':[{'at':0,'pos':50},"
               "{'at':20,'pos':50}]}\n");
    EXPECT_EQ(readFile(dir.filePath("x.surge.funscript")), Bytes(expected.begin(), expected.end()));
    EXPECT_FALSE(storage->isModified());
    // The failure names the file and carries the system's reason.
    EXPECT_FALSE(exportFunscripts(*storage, path("no/such/dir/x"), written, error));
    EXPECT_NE(error.find("x.surge.funscript: No such file or directory"), std::string::npos)
        << error;

    // The single file without track 0: an empty main list, the axis in the list, and only that
    // axis when it is read again.
    ASSERT_TRUE(exportFunscripts(*storage, path("y"), written, error, FunscriptForm::SingleFile))
        << error;
    EXPECT_EQ(written, std::vector<std::string>{path("y.funscript")});
    // Without track 0 the main list is empty and the axis goes under its id L1; reading back gives
    // only track 5, since an empty main list beside axes is no axis.
    const std::string single =
        quoted("{'version':'1.0','inverted':false,'range':100,'actions':[],'axes':[{'id':'L1',"
               "'actions':[{'at':0,'pos':50},{'at':20,'pos':50}]}]}\n");
    EXPECT_EQ(readFile(dir.filePath("y.funscript")), Bytes(single.begin(), single.end()));
    FunscriptSet back;
    ASSERT_TRUE(readFunscriptFiles(written, back, error)) << error;
    EXPECT_EQ(back.trackIds, std::vector<int>{RearFrontMovement});
    EXPECT_FALSE(exportFunscripts(*storage, path("no/such/dir/y"), written, error,
                                  FunscriptForm::SingleFile));
    EXPECT_NE(error.find("y.funscript: No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(storage->isModified());
}

// An export replaces the set there as a whole: a member that cannot be written leaves every old
// file as it was, and axis files the new set has not are removed (a player would ride them).
TEST_F(FunscriptFiles, ExportReplacesTheSetAsAWhole)
{
    const auto text = [this](const char* name) {
        const Bytes bytes = readFile(dir.filePath(name));
        return std::string(bytes.begin(), bytes.end());
    };
    // Writes the old three-member set: main, pitch and roll.
    const auto oldSet = [this] {
        for (const char* name : {"x.funscript", "x.pitch.funscript", "x.roll.funscript"})
            ASSERT_TRUE(writeText(dir.filePath(name), "old"));
    };
    auto storage = createBareTrackStorage();
    storage->createTrack(DownUpMovement);
    storage->createTrack(RearFrontRotation);
    storage->setSampleCount(3);
    std::vector<std::string> written;
    std::vector<std::string> removed;
    std::string error;

    // The pitch file's staging cannot be written (its temporary name is a full folder).
    oldSet();
    // A non-empty folder sits where the pitch member is staged, so that write fails. The export
    // must then keep all three old files, remove the staging it made for the main file, and report
    // nothing removed.
    ASSERT_TRUE(QDir(dir.path()).mkpath("x.pitch.funscript.new.tmp/keep"));
    EXPECT_FALSE(exportFunscripts(*storage, path("x"), written, error, FunscriptForm::FilePerAxis,
                                  &removed));
    EXPECT_NE(error.find("x.pitch.funscript"), std::string::npos) << error;
    for (const char* name : {"x.funscript", "x.pitch.funscript", "x.roll.funscript"})
        EXPECT_EQ(text(name), "old") << name;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.funscript.new"))) << "staging cleaned up";
    EXPECT_TRUE(removed.empty());
    ASSERT_TRUE(QDir(dir.filePath("x.pitch.funscript.new.tmp")).removeRecursively());

    // Written whole: the roll file goes; a link planted at a staging name is not followed.
    ASSERT_TRUE(writeText(dir.filePath("victim"), "victim"));
    // A symlink sits at the main member's staging name; the export must not write through it, so
    // the victim keeps its text.
    ASSERT_TRUE(QFile::link(dir.filePath("victim"), dir.filePath("x.funscript.new")));
    ASSERT_TRUE(
        exportFunscripts(*storage, path("x"), written, error, FunscriptForm::FilePerAxis, &removed))
        << error;
    EXPECT_EQ(written, (std::vector<std::string>{path("x.funscript"), path("x.pitch.funscript")}));
    // The storage has tracks 0 and 1 only, so the old roll file is removed and reported.
    EXPECT_EQ(removed, std::vector<std::string>{path("x.roll.funscript")});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.roll.funscript")));
    EXPECT_NE(text("x.pitch.funscript"), "old");
    EXPECT_EQ(text("victim"), "victim");

    // The single file takes the place of the whole per-axis set; a folder of an axis's name is no
    // file of the set and stays.
    oldSet();
    // With the old set back, a folder takes the twist member's name. The single-file export
    // removes the pitch and roll files but not the folder, and the single file reads back as both
    // tracks.
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.twist.funscript"));
    ASSERT_TRUE(
        exportFunscripts(*storage, path("x"), written, error, FunscriptForm::SingleFile, &removed))
        << error;
    EXPECT_EQ(written, std::vector<std::string>{path("x.funscript")});
    EXPECT_EQ(removed,
              (std::vector<std::string>{path("x.pitch.funscript"), path("x.roll.funscript")}));
    EXPECT_TRUE(QFileInfo(dir.filePath("x.twist.funscript")).isDir());
    FunscriptSet back;
    ASSERT_TRUE(readFunscriptFiles({path("x.funscript")}, back, error)) << error;
    EXPECT_EQ(back.trackIds, (std::vector<int>{DownUpMovement, RearFrontRotation}));

    // A FIFO where a member goes is not replaced by a file: nothing of the set changes.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("y.pitch.funscript")).constData(), 0600), 0);
    ASSERT_TRUE(writeText(dir.filePath("y.funscript"), "old"));
    // A FIFO at a member's name makes the whole export fail with nothing of the set changed: the
    // old main file keeps its text and the FIFO stays.
    EXPECT_FALSE(exportFunscripts(*storage, path("y"), written, error));
    EXPECT_NE(error.find("y.pitch.funscript: not a regular file"), std::string::npos) << error;
    EXPECT_EQ(text("y.funscript"), "old");
    EXPECT_FALSE(QFileInfo(dir.filePath("y.pitch.funscript")).isFile());
}

} // namespace
