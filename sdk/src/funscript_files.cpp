// Funscript files: the multi-axis naming and ids, reading a set of files and writing a motion
// path's movement tracks as one file per axis or as one multi-axis file.
#include "ostra/file_ops.h"
#include "sdk/funscript.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_ids.h"
#include "sdk/transformation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace SDK {
namespace {

// The axis word of each movement track, in identifier order; track 0 has none.
const char* const AxisWords[] = {"", "pitch", "roll", "twist", "sway", "surge"};
static_assert(std::size(AxisWords) == LastMovementTrack + 1, "one axis word per movement track");
// The multi-axis id of each movement track, in identifier order.
const char* const AxisIds[] = {"L0", "R2", "R1", "R0", "L2", "L1"};
static_assert(std::size(AxisIds) == LastMovementTrack + 1, "one axis id per movement track");

const std::string Suffix = std::string(".") + FunscriptExtension;

bool endsWithIgnoringCase(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the whole file, refusing one larger than FunscriptMaxFileBytes before reading it.
bool readText(const std::string& path, std::string& text, std::string& error)
{
    std::FILE* file = Ostra::openRegularFile(path, error);
    if (!file)
        return false;
    const std::int64_t size = Ostra::openFileSize(file);
    bool ok = size >= 0;
    if (!ok)
        error = "cannot tell the file's size";
    if (ok && size > FunscriptMaxFileBytes) {
        error = "larger than " + std::to_string(FunscriptMaxFileBytes >> 20) +
                " MB, more than any motion path needs";
        ok = false;
    }
    if (ok) {
        text.resize(static_cast<std::size_t>(size));
        ok = std::fread(text.data(), 1, text.size(), file) == text.size();
        if (!ok)
            error = "could not read the whole file";
    }
    std::fclose(file);
    return ok;
}

// Hands out a movement track's samples.
class SampleReader : public ITransformation
{
public:
    explicit SampleReader(std::vector<int>& out) : m_out(out) {}
    void transformMovement(std::vector<int>& samples) const override { m_out = samples; }
    void transformTriggers(std::vector<unsigned char>&) const override {}

private:
    std::vector<int>& m_out;
};

} // namespace

int funscriptAxisTrack(std::string_view id)
{
    for (int track = FirstMovementTrack; track <= LastMovementTrack; ++track) {
        if (id == AxisIds[track])
            return track;
    }
    return NoTrack;
}

std::string funscriptAxisId(int trackId)
{
    return isMovementTrack(trackId) ? AxisIds[trackId] : "";
}

bool isFunscriptFile(const std::string& path)
{
    return endsWithIgnoringCase(fileNameOf(path), Suffix);
}

int funscriptTrackOf(const std::string& path, std::string* base)
{
    if (!isFunscriptFile(path))
        return NoTrack;
    std::string stem = path.substr(0, path.size() - Suffix.size());
    int track = DownUpMovement;
    const std::size_t dot = stem.find_last_of('.');
    const std::size_t slash = stem.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string word = stem.substr(dot + 1);
        for (int id = DownUpMovement + 1; id <= LastMovementTrack; ++id) {
            if (word == AxisWords[id]) {
                track = id;
                stem.resize(dot);
                break;
            }
        }
    }
    if (base)
        *base = stem;
    return track;
}

std::string funscriptFileName(const std::string& base, int trackId)
{
    if (!isMovementTrack(trackId) || trackId == DownUpMovement)
        return base + Suffix;
    return base + '.' + AxisWords[trackId] + Suffix;
}

std::vector<std::string> funscriptMemberFiles(const std::string& base)
{
    std::vector<std::string> members(LastMovementTrack + 1);
    QStringList entries; // the folder's names, listed once and only when a name is not there
    bool listed = false;
    for (int id = FirstMovementTrack; id <= LastMovementTrack; ++id) {
        const std::string exact = funscriptFileName(base, id);
        const QString exactName = QFile::decodeName(QByteArray::fromStdString(exact));
        const QFileInfo info(exactName);
        if (info.exists() || info.isSymLink()) {
            members[std::size_t(id)] = exact;
            continue;
        }
        if (!listed) {
            entries = info.dir().entryList(
                QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            listed = true;
        }
        // The same name up to the suffix, which may be written in any letter case.
        const QString wanted = info.fileName();
        const int stemLength = wanted.size() - int(Suffix.size());
        for (const QString& entry : entries) {
            if (entry.size() == wanted.size() &&
                entry.leftRef(stemLength) == wanted.left(stemLength) &&
                entry.endsWith(QLatin1String(Suffix.c_str()), Qt::CaseInsensitive)) {
                members[std::size_t(id)] =
                    exact.substr(0, exact.size() - Suffix.size()) +
                    QFile::encodeName(entry.right(int(Suffix.size()))).toStdString();
                break;
            }
        }
    }
    return members;
}

std::vector<std::string> funscriptSetFiles(const std::string& path,
                                           std::vector<std::string>* skipped)
{
    std::string base;
    const int chosen = funscriptTrackOf(path, &base);
    if (chosen == NoTrack)
        return {path};
    const std::vector<std::string> members = funscriptMemberFiles(base);
    std::vector<std::string> files;
    for (int id = FirstMovementTrack; id <= LastMovementTrack; ++id) {
        const std::string& member = members[std::size_t(id)];
        // The chosen file is always listed, so that reading it says what is wrong with it.
        if (id == chosen) {
            files.push_back(path);
        } else if (QFileInfo(QFile::decodeName(QByteArray::fromStdString(member))).isFile()) {
            files.push_back(member);
        } else if (!member.empty() && skipped) {
            // A folder or a FIFO of a member's name holds no script: the rest of the set is
            // still good.
            skipped->push_back(member + ": not a regular file: skipped");
        }
    }
    return files;
}

bool readFunscriptFiles(const std::vector<std::string>& paths, FunscriptSet& set,
                        std::string& error, const CancelFlag* cancel)
{
    set = FunscriptSet();
    // Where each track of the set came from, for the message about a second script for it.
    struct Source
    {
        std::string path;
        std::string axisId; // empty for a file's main actions
    };
    std::vector<Source> sources;
    for (const std::string& path : paths) {
        if (isCancelled(cancel)) {
            error = "cancelled";
            return false;
        }
        const int track = funscriptTrackOf(path);
        if (track == NoTrack) {
            error = path + ": not a ." + FunscriptExtension + " file";
            return false;
        }
        std::string text;
        Funscript script;
        std::string reason;
        if (!readText(path, text, reason) || !parseFunscript(text, script, reason)) {
            error = path + ": " + reason;
            return false;
        }
        // The file's scripts, each with the track it fills; the main actions first.
        std::vector<FunscriptAxis> parts;
        if (script.hasMainAxis)
            parts.push_back({"", track, std::move(script.actions)});
        for (FunscriptAxis& axis : script.axes)
            parts.push_back(std::move(axis));
        const std::size_t first = set.scripts.size();
        for (FunscriptAxis& part : parts) {
            const auto earlier = std::find(set.trackIds.begin(), set.trackIds.end(), part.trackId);
            if (earlier != set.trackIds.end()) {
                const std::string what = "track " + std::to_string(part.trackId) + " (" +
                                         trackDisplayName(part.trackId).toStdString() + ")";
                const Source& before = sources[std::size_t(earlier - set.trackIds.begin())];
                if (part.id.empty() && before.axisId.empty())
                    error = path + ": a second file for " + what;
                else
                    error = path + ": " + (part.id.empty() ? "" : "axis " + part.id + ": ") +
                            "a second script for " + what + " after " +
                            (before.axisId.empty() ? "" : "axis " + before.axisId + " of ") +
                            before.path;
                return false;
            }
            Funscript partScript;
            partScript.actions = std::move(part.actions);
            if (partScript.actions.empty())
                script.repairs.push_back((part.id.empty() ? "" : "axis " + part.id + ": ") +
                                         "no actions: the track stays at rest");
            set.trackIds.push_back(part.trackId);
            set.scripts.push_back(std::move(partScript));
            sources.push_back({path, part.id});
        }
        // The file's notes go with its first script.
        for (std::string& repair : script.repairs)
            repair = path + ": " + repair;
        set.scripts[first].repairs = std::move(script.repairs);
    }
    return true;
}

std::uint32_t funscriptSetSampleCount(const FunscriptSet& set, std::uint32_t intervalMs)
{
    std::uint32_t count = 0;
    for (const Funscript& script : set.scripts)
        count = std::max(count, funscriptSampleCount(script.actions, intervalMs));
    return count;
}

std::uint32_t funscriptImportSampleCount(const FunscriptSet& set, std::uint32_t intervalMs,
                                         std::int64_t lengthMs, bool trusted)
{
    const std::uint32_t own = funscriptSetSampleCount(set, intervalMs);
    if (lengthMs < 1 || intervalMs == 0 ||
        (!trusted && lengthMs / intervalMs > std::int64_t(own) + FunscriptMaxTailMs / intervalMs))
        return own;
    return std::uint32_t(std::min<std::int64_t>(lengthMs / intervalMs, MaxSampleCount));
}

bool applyFunscriptSet(const FunscriptSet& set, ITrackStorage& storage, const CancelFlag* cancel)
{
    for (std::size_t i = 0; i < set.trackIds.size() && !isCancelled(cancel); ++i) {
        const int track = set.trackIds[i];
        storage.createTrack(track);
        std::vector<int> samples = sampleFunscript(set.scripts[i].actions, storage.interval(),
                                                   storage.sampleCount(), cancel);
        if (isCancelled(cancel))
            break;
        storage.applyTransformation(SetTrackDataTransformation(std::move(samples), {}), track);
    }
    // An action exactly at the end (the movie's length) is still within it.
    const double lengthMs = double(storage.sampleCount()) * storage.interval();
    return std::all_of(set.scripts.begin(), set.scripts.end(), [lengthMs](const Funscript& s) {
        return s.actions.empty() || s.actions.back().atMs <= lengthMs;
    });
}

namespace {

struct SetMember
{
    std::string path;
    std::string text;
};

// Replaces the files of a set as a whole: every member is first written completely under a
// staging name beside the file it replaces (a full disk fails here, and the old set stays as it
// was), then all are moved into place.
bool writeFunscriptSet(const std::vector<SetMember>& members, std::vector<std::string>& written,
                       std::string& error)
{
    std::vector<std::pair<std::string, std::string>> staged; // staging name, file it replaces
    const auto discard = [&staged](std::size_t from) {
        for (std::size_t i = from; i < staged.size(); ++i)
            std::remove(staged[i].first.c_str());
    };
    for (const SetMember& member : members) {
        const std::string target = Ostra::linkTarget(member.path);
        const QFileInfo existing(QFile::decodeName(QByteArray::fromStdString(target)));
        if (existing.exists() && !existing.isFile()) {
            error = member.path + ": not a regular file";
            discard(0);
            return false;
        }
        const std::string staging = target + ".new";
        // Left over from an interrupted export, or planted: a link there is removed, not followed.
        std::remove(staging.c_str());
        std::string reason;
        const bool saved = Ostra::saveFileSafely(
            staging,
            [&member](std::FILE* file) {
                return std::fwrite(member.text.data(), 1, member.text.size(), file) ==
                       member.text.size();
            },
            reason);
        if (!saved) {
            error = member.path + ": " + reason;
            discard(0);
            return false;
        }
        staged.emplace_back(staging, target);
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (!Ostra::replaceFile(staged[i].first, staged[i].second)) {
            error = members[i].path + ": it could not be replaced";
            discard(i);
            return false;
        }
        written.push_back(members[i].path);
    }
    return true;
}

// The axis files of the stem that the set just written does not have: the rider's player would
// still take them as part of it.
void removeOtherAxisFiles(const std::string& stem, const std::vector<std::string>& written,
                          std::vector<std::string>* removed)
{
    for (int id = FirstMovementTrack; id <= LastMovementTrack; ++id) {
        const std::string name = funscriptFileName(stem, id);
        if (std::find(written.begin(), written.end(), name) != written.end())
            continue;
        std::string reason;
        std::FILE* file = Ostra::openRegularFile(name, reason);
        if (!file)
            continue; // none there, or no file of a set (a folder, a FIFO): left alone
        std::fclose(file);
        if (std::remove(name.c_str()) == 0 && removed)
            removed->push_back(name);
    }
}

} // namespace

bool exportFunscripts(ITrackStorage& storage, const std::string& base,
                      std::vector<std::string>& written, std::string& error, FunscriptForm form,
                      std::vector<std::string>* removed)
{
    written.clear();
    if (removed)
        removed->clear();
    std::vector<SetMember> members;
    std::string stem = base;
    if (isFunscriptFile(stem))
        stem.resize(stem.size() - Suffix.size());
    // "" or a folder ("out/") would make hidden files (".funscript", ".pitch.funscript") that no
    // player takes for any movie's set.
    const std::string stemName = fileNameOf(stem);
    if (stemName.empty() || stemName == "." || stemName == "..") {
        error = "'" + base + "' names no file: give the set a base name (such as out/film)";
        return false;
    }
    const bool wasModified = storage.isModified();
    // The single file's main actions (track 0) and its other axes.
    std::vector<FunscriptAction> main;
    std::vector<FunscriptAxis> axes;
    for (int id : storage.trackIds()) {
        if (!isMovementTrack(id))
            continue;
        std::vector<int> samples;
        storage.applyTransformation(SampleReader(samples), id);
        if (!wasModified)
            storage.clearModified();
        if (samples.empty())
            continue;
        std::vector<FunscriptAction> actions = simplifyToFunscript(samples, storage.interval());
        if (form == FunscriptForm::FilePerAxis) {
            members.push_back({funscriptFileName(stem, id), funscriptText(actions)});
        } else if (id == DownUpMovement) {
            main = std::move(actions);
        } else {
            axes.push_back({funscriptAxisId(id), id, std::move(actions)});
        }
    }
    // Without track 0 the main list stays empty: a reader then takes the axes alone.
    if (form == FunscriptForm::SingleFile && (!main.empty() || !axes.empty()))
        members.push_back({funscriptFileName(stem, DownUpMovement), funscriptText(main, axes)});
    if (members.empty())
        return true; // nothing to write: the files there stay
    if (!writeFunscriptSet(members, written, error))
        return false;
    removeOtherAxisFiles(stem, written, removed);
    return true;
}

} // namespace SDK
