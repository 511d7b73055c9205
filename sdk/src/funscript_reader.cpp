// Reading a funscript document: the "actions" list, the "axes" list of a multi-axis file and the
// "inverted" flags; everything else in the file is skipped.
#include "json_scanner.h"
#include "sdk/funscript.h"
#include "sdk/track_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SDK {
namespace {

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Names an action in messages; owner is empty for the main list, else " of axis R0" and the like.
std::string actionName(std::size_t index, const std::string& owner = {})
{
    return "action " + std::to_string(index + 1) + owner;
}

bool readAction(JsonScanner& json, std::size_t index, const std::string& owner,
                FunscriptAction& action)
{
    if (!json.expect('{', ("an object for " + actionName(index, owner)).c_str()))
        return false;
    bool haveTime = false;
    bool havePosition = false;
    if (!json.consume('}')) {
        std::string key;
        do {
            if (!json.readString(key) || !json.expect(':', "':' after a key"))
                return false;
            double* field = key == "at" ? &action.atMs : key == "pos" ? &action.position : nullptr;
            bool* seen = key == "at" ? &haveTime : &havePosition;
            if (!field) {
                if (!json.skipValue(2))
                    return false;
                continue;
            }
            if (*seen)
                return json.fail(actionName(index, owner) + " has \"" + key + "\" twice");
            *seen = true;
            if (json.peek() != '-' && (json.peek() < '0' || json.peek() > '9'))
                return json.fail("\"" + key + "\" of " + actionName(index, owner) +
                                 " must be a number");
            if (!json.readNumber(*field))
                return false;
        } while (json.consume(','));
        if (!json.expect('}', "',' or '}' in an action"))
            return false;
    }
    if (!haveTime || !havePosition)
        return json.fail(actionName(index, owner) + " lacks \"" + (haveTime ? "pos" : "at") + "\"");
    if (!std::isfinite(action.atMs) || action.atMs < 0)
        return json.fail(actionName(index, owner) + " has the time " + number(action.atMs) +
                         " ms; times start at 0");
    if (action.atMs > FunscriptMaxTimeMs)
        return json.fail(actionName(index, owner) + " at " + number(action.atMs) +
                         " ms lies beyond the longest motion path (" + number(FunscriptMaxTimeMs) +
                         " ms)");
    if (!std::isfinite(action.position))
        return json.fail("\"pos\" of " + actionName(index, owner) + " is not a finite number");
    return true;
}

bool readActions(JsonScanner& json, const std::string& owner, std::vector<FunscriptAction>& actions)
{
    if (!json.expect('[', ("a list for \"actions\"" + owner).c_str()))
        return false;
    if (json.consume(']'))
        return true;
    do {
        FunscriptAction action;
        if (!readAction(json, actions.size(), owner, action))
            return false;
        actions.push_back(action);
    } while (json.consume(','));
    return json.expect(']', ("',' or ']' in \"actions\"" + owner).c_str());
}

// Applies "inverted", clamps positions, sorts by time and keeps the last of several actions at
// one time, noting each repair (prefixed with prefix) in repairs.
void repair(std::vector<FunscriptAction>& actions, bool inverted, const std::string& prefix,
            std::vector<std::string>& repairs)
{
    if (inverted) {
        for (FunscriptAction& action : actions)
            action.position = 100.0 - action.position;
    }
    std::size_t clamped = 0;
    std::string firstClamped;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        double& position = actions[i].position;
        if (position >= 0 && position <= 100)
            continue;
        if (clamped++ == 0)
            firstClamped = actionName(i) + ": " + number(position);
        position = std::clamp(position, 0.0, 100.0);
    }
    if (clamped)
        repairs.push_back(prefix + std::to_string(clamped) +
                          " position(s) outside 0..100 clamped (first " + firstClamped + ")");
    const auto byTime = [](const FunscriptAction& a, const FunscriptAction& b) {
        return a.atMs < b.atMs;
    };
    if (!std::is_sorted(actions.begin(), actions.end(), byTime)) {
        std::stable_sort(actions.begin(), actions.end(), byTime);
        repairs.push_back(prefix + "actions were not in time order: sorted");
    }
    // Equal times are adjacent now, in file order: the last one written wins.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i + 1 < actions.size() && actions[i + 1].atMs == actions[i].atMs)
            continue;
        actions[kept++] = actions[i];
    }
    if (kept != actions.size()) {
        repairs.push_back(prefix + std::to_string(actions.size() - kept) +
                          " action(s) at a time already taken dropped (the last one kept)");
        actions.resize(kept);
    }
}

// An id from the file as a note shows it: printable, and short however long the id is.
std::string shownId(const std::string& id)
{
    constexpr std::size_t MaxShown = 16;
    std::string shown = "\"";
    for (std::size_t i = 0; i < id.size() && i < MaxShown; ++i)
        shown += static_cast<unsigned char>(id[i]) < 0x20 ? '?' : id[i];
    return shown + (id.size() > MaxShown ? "...\"" : "\"");
}

// The "axes" entries the seat has no axis for: the first few ids, and how many entries with other
// ids followed (a hostile file may hold millions).
struct SkippedAxes
{
    static constexpr std::size_t MaxNamed = 8;
    std::vector<std::string> named;
    std::size_t more = 0;

    void add(const std::string& id)
    {
        if (std::find(named.begin(), named.end(), id) != named.end())
            return;
        if (named.size() < MaxNamed)
            named.push_back(id);
        else
            ++more;
    }
    std::string note() const
    {
        std::string text = "axes the seat has no axis for skipped:";
        for (std::size_t i = 0; i < named.size(); ++i)
            text += (i ? ", " : " ") + shownId(named[i]);
        if (more)
            text += " and " + std::to_string(more) + " more";
        return text;
    }
};

// Reads the "axes" list: entries the seat has a track for go to script.axes (each track once),
// the others to skipped. An entry's actions are read only once its id is known, so that the
// actions of an axis the seat has not are skipped whatever they hold.
bool readAxes(JsonScanner& json, Funscript& script, SkippedAxes& skipped)
{
    if (!json.expect('[', "a list for \"axes\""))
        return false;
    if (json.consume(']'))
        return true;
    std::size_t entry = 0;
    do {
        ++entry;
        const std::string entryName = "entry " + std::to_string(entry) + " of \"axes\"";
        if (!json.expect('{', ("an object for " + entryName).c_str()))
            return false;
        bool haveId = false;
        bool haveActions = false;
        bool inverted = false;
        std::string id;
        std::size_t actionsAt = 0;
        if (!json.consume('}')) {
            std::string key;
            do {
                if (!json.readString(key) || !json.expect(':', "':' after a key"))
                    return false;
                if (key == "id") {
                    if (haveId)
                        return json.fail(entryName + " has \"id\" twice");
                    haveId = true;
                    if (json.peek() != '"')
                        return json.fail("\"id\" of " + entryName + " must be a string");
                    if (!json.readString(id))
                        return false;
                } else if (key == "actions") {
                    if (haveActions)
                        return json.fail(entryName + " has \"actions\" twice");
                    haveActions = true;
                    actionsAt = json.position();
                    if (!json.skipValue(3))
                        return false;
                } else if (key == "inverted") {
                    if (!json.readBool(inverted))
                        return false;
                } else if (!json.skipValue(3)) {
                    return false;
                }
            } while (json.consume(','));
            if (!json.expect('}', ("',' or '}' in " + entryName).c_str()))
                return false;
        }
        if (!haveId)
            return json.fail(entryName + " lacks \"id\"");
        const int track = funscriptAxisTrack(id);
        if (track == NoTrack) {
            skipped.add(id);
            continue;
        }
        if (!haveActions)
            return json.fail("axis " + shownId(id) + " lacks \"actions\"");
        for (const FunscriptAxis& axis : script.axes) {
            if (axis.trackId == track)
                return json.fail("axis " + shownId(id) + " appears twice in \"axes\"");
        }
        FunscriptAxis axis;
        axis.id = id;
        axis.trackId = track;
        const std::size_t end = json.position();
        json.seek(actionsAt);
        if (!readActions(json, " of axis " + shownId(id), axis.actions))
            return false;
        json.seek(end);
        repair(axis.actions, inverted, "axis " + id + ": ", script.repairs);
        script.axes.push_back(std::move(axis));
    } while (json.consume(','));
    return json.expect(']', "',' or ']' in \"axes\"");
}

// UTF-16 text (some editors save so): a byte order mark, or the zero byte that every ASCII
// character of the opening '{' or its leading white space has beside it.
bool looksLikeUtf16(std::string_view text)
{
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return true;
    return text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0');
}

} // namespace

bool parseFunscript(std::string_view text, Funscript& script, std::string& error)
{
    script = Funscript();
    if (looksLikeUtf16(text)) {
        error = "UTF-16 text: a funscript is read as UTF-8 (save it as UTF-8)";
        return false;
    }
    JsonScanner json(text);
    bool haveActions = false;
    bool haveAxes = false;
    bool inverted = false;
    SkippedAxes skipped;
    bool ok = json.expect('{', "a funscript object");
    if (ok && !json.consume('}')) {
        std::string key;
        do {
            ok = json.readString(key) && json.expect(':', "':' after a key");
            if (!ok)
                break;
            bool* seen = key == "actions" ? &haveActions : key == "axes" ? &haveAxes : nullptr;
            if (seen && *seen) {
                ok = json.fail("\"" + key + "\" appears twice");
                break;
            }
            if (seen)
                *seen = true;
            if (key == "actions")
                ok = readActions(json, {}, script.actions);
            else if (key == "axes")
                ok = readAxes(json, script, skipped);
            else if (key == "inverted")
                ok = json.readBool(inverted);
            else
                ok = json.skipValue(1);
        } while (ok && json.consume(','));
        ok = ok && json.expect('}', "',' or '}' in the funscript object");
    }
    if (ok && !json.atEnd())
        ok = json.fail("text after the funscript object");
    if (ok && !haveActions && !haveAxes)
        ok = json.fail("no \"actions\" list");
    if (!ok) {
        error = json.error();
        script = Funscript();
        return false;
    }
    // Axis repairs were noted while reading; the main axis's come first.
    std::vector<std::string> axisRepairs = std::move(script.repairs);
    script.repairs.clear();
    repair(script.actions, inverted, {}, script.repairs);
    script.repairs.insert(script.repairs.end(), axisRepairs.begin(), axisRepairs.end());
    if (!skipped.named.empty())
        script.repairs.push_back(skipped.note());
    script.hasMainAxis = !script.actions.empty() || script.axes.empty();
    return true;
}

} // namespace SDK
