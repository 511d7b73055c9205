#pragma once
// Funscripts: the JSON motion scripts other tools write, one axis per file or several in one
// file (an "axes" list beside the main "actions"). Positions 0..100 map linearly onto the movement
// range -32767..32767 (50 is rest, 0); a file's actions are sampled onto the motion path's grid by
// linear interpolation, and a track is written back as the fewest actions that stay within
// FunscriptExportErrorBound of every sample.
#include "sdk/cancel_flag.h"
#include "sdk/track_storage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SDK {

constexpr const char* FunscriptExtension = "funscript";
constexpr int FunscriptRestPosition = 50;
constexpr int FunscriptMovementLimit = 32767; // position 0 is -limit, 100 is +limit
// Longest script accepted: as long as the longest motion path at 10 ms.
constexpr double FunscriptMaxTimeMs = double(MaxSampleCount) * 10.0;
// Largest file read (a 3-hour script at one action per 10 ms is about 30 MB).
constexpr std::int64_t FunscriptMaxFileBytes = std::int64_t{1} << 30;
// Every sample of an exported track lies within this many position units of the written curve:
// the simplification keeps within 0.45, rounding the kept points to whole positions adds 0.5.
constexpr double FunscriptExportErrorBound = 0.95;

struct FunscriptAction
{
    double atMs = 0;
    double position = 0;
};

// One entry of a multi-axis file's "axes" list that the seat has an axis for.
struct FunscriptAxis
{
    std::string id; // "L0", "R2", ...
    int trackId = 0;
    std::vector<FunscriptAction> actions; // as Funscript::actions
};

struct Funscript
{
    std::vector<FunscriptAction> actions; // sorted, one per time, positions within 0..100
    // The "axes" entries with a track, in file order, each track once. Entries with other ids
    // (auxiliary "A0".., vibration "V0".., unknown) are left out and noted in repairs.
    std::vector<FunscriptAxis> axes;
    // False when the main "actions" list is empty or missing and "axes" carries the file's axes:
    // then the file gives its own axis (the one its name stands for) no script.
    bool hasMainAxis = true;
    std::vector<std::string> repairs; // what was put right while reading, one line each
};

// Reads a funscript document. Malformed JSON, no "actions" nor "axes" list, a mistyped list or
// field, times that are negative, not finite or beyond FunscriptMaxTimeMs, an "axes" entry
// without "id" (or, for a seat axis, without "actions") and one seat axis given twice in "axes"
// are errors (false, with the reason and its line and column). Positions outside 0..100 are
// clamped, unsorted actions sorted, and of several actions at one time the last one kept; each
// such repair is listed. "inverted": true is applied (position = 100 - position): at the top
// level to the main actions, in an "axes" entry to that entry's.
bool parseFunscript(std::string_view text, Funscript& script, std::string& error);

// The JSON text of a funscript with these actions (times and positions written as integers) and,
// when axes is not empty, an "axes" list with those.
std::string funscriptText(const std::vector<FunscriptAction>& actions,
                          const std::vector<FunscriptAxis>& axes = {});

// The multi-axis ids: "L0" is track 0 (Down-Up), "R2" 1 (pitch), "R1" 2 (roll), "R0" 3 (twist),
// "L2" 4 (sway), "L1" 5 (surge). NoTrack for any other id; an empty string for other tracks.
int funscriptAxisTrack(std::string_view id);
std::string funscriptAxisId(int trackId);

int funscriptPositionToSample(double position);
double sampleToFunscriptPosition(int sample);

// Samples of the script's curve at 0, interval, 2 interval, ...: linear between actions, the first
// position held before the first action and the last one after the last. Once cancel is set the
// rest stays 0.
std::vector<int> sampleFunscript(const std::vector<FunscriptAction>& actions,
                                 std::uint32_t intervalMs, std::uint32_t sampleCount,
                                 const CancelFlag* cancel = nullptr);
// Samples needed to reach the last action (at least 1 for a script with actions).
std::uint32_t funscriptSampleCount(const std::vector<FunscriptAction>& actions,
                                   std::uint32_t intervalMs);
// The actions of a movement track: its first and last samples and as few between as keep every
// sample within FunscriptExportErrorBound of the curve (Ramer-Douglas-Peucker over windows of
// bounded length, so no input makes it slow).
std::vector<FunscriptAction> simplifyToFunscript(const std::vector<int>& samples,
                                                 std::uint32_t intervalMs);

// Multi-axis naming: film.funscript is track 0, film.pitch.funscript 1, film.roll 2, film.twist 3,
// film.sway 4, film.surge 5.
// The track a file name stands for (its base in base when given), or NoTrack when the name does
// not end in ".funscript".
int funscriptTrackOf(const std::string& path, std::string* base = nullptr);
std::string funscriptFileName(const std::string& base, int trackId);
// True for a name ending in ".funscript" (any letter case).
bool isFunscriptFile(const std::string& path);

// One script per movement track, read from files.
struct FunscriptSet
{
    std::vector<int> trackIds;
    std::vector<Funscript> scripts;
};

// Reads the files (each named for its axis, the axes of its "axes" list beside; one axis given
// twice, by two files or within one, is an error). Errors name the file; repairs are prefixed
// with it. Once cancel is set no further file is read ("cancelled").
bool readFunscriptFiles(const std::vector<std::string>& paths, FunscriptSet& set,
                        std::string& error, const CancelFlag* cancel = nullptr);
// The file of each movement track (by identifier) that is there for the set of base: its
// funscriptFileName, or that name with the suffix in another letter case ("film.Funscript");
// empty where there is none. Whatever is there is named, a folder or a FIFO too.
std::vector<std::string> funscriptMemberFiles(const std::string& base);
// The files of the set path belongs to, in track order: path itself and the other axes' regular
// files (any case of the suffix). A folder or a FIFO of an axis's name is left out, with a note
// in skipped when given.
std::vector<std::string> funscriptSetFiles(const std::string& path,
                                           std::vector<std::string>* skipped = nullptr);
// Fills the storage's tracks of the set with the sampled scripts (creating them), at the
// storage's interval and sample count; other tracks are left alone. False when some actions lie
// beyond the storage's length and were left out. Once cancel is set it stops early (the tracks
// then hold part of the set: to be thrown away).
bool applyFunscriptSet(const FunscriptSet& set, ITrackStorage& storage,
                       const CancelFlag* cancel = nullptr);
// The sample count that reaches the last action of every script in the set.
std::uint32_t funscriptSetSampleCount(const FunscriptSet& set, std::uint32_t intervalMs);
// How far a movie may run past the last action of its funscripts and still be believed: a
// length beyond that (a bad playback record, a broken file) does not size the import.
constexpr std::int64_t FunscriptMaxTailMs = 3600000;
// The sample count of a set imported for a movie lengthMs long: the movie's length (at most
// MaxSampleCount samples) when it is plausible, that is at most FunscriptMaxTailMs past the
// set's own length, or whatever it is when the user gave it (trusted); otherwise, or when the
// length is unknown (below 1 ms), the set's own.
std::uint32_t funscriptImportSampleCount(const FunscriptSet& set, std::uint32_t intervalMs,
                                         std::int64_t lengthMs, bool trusted = false);

enum class FunscriptForm
{
    FilePerAxis, // base.funscript, base.pitch.funscript, ...
    SingleFile,  // base.funscript: track 0 in "actions", the other axes in "axes"
};

// Writes the movement tracks with samples in the given form, named from base (a trailing
// ".funscript" is dropped); written lists the files. The set replaces the files there as a
// whole: all are written before any is replaced, and the stem's other axis files (which a player
// would take as part of the set) are deleted and listed in removed. False with the reason when a
// file cannot be written; the files there are then as they were.
bool exportFunscripts(ITrackStorage& storage, const std::string& base,
                      std::vector<std::string>& written, std::string& error,
                      FunscriptForm form = FunscriptForm::FilePerAxis,
                      std::vector<std::string>* removed = nullptr);

} // namespace SDK
