// Reading a funscript document: the "actions" list and the "inverted" flag; everything else in
// the file is skipped.
#include "json_scanner.h"
#include "sdk/funscript.h"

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

std::string actionName(std::size_t index)
{
    return "action " + std::to_string(index + 1);
}

bool readAction(JsonScanner& json, std::size_t index, FunscriptAction& action)
{
    if (!json.expect('{', ("an object for " + actionName(index)).c_str()))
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
                return json.fail(actionName(index) + " has \"" + key + "\" twice");
            *seen = true;
            if (json.peek() != '-' && (json.peek() < '0' || json.peek() > '9'))
                return json.fail("\"" + key + "\" of " + actionName(index) + " must be a number");
            if (!json.readNumber(*field))
                return false;
        } while (json.consume(','));
        if (!json.expect('}', "',' or '}' in an action"))
            return false;
    }
    if (!haveTime || !havePosition)
        return json.fail(actionName(index) + " lacks \"" + (haveTime ? "pos" : "at") + "\"");
    if (!std::isfinite(action.atMs) || action.atMs < 0)
        return json.fail(actionName(index) + " has the time " + number(action.atMs) +
                         " ms; times start at 0");
    if (action.atMs > FunscriptMaxTimeMs)
        return json.fail(actionName(index) + " at " + number(action.atMs) +
                         " ms lies beyond the longest motion path (" + number(FunscriptMaxTimeMs) +
                         " ms)");
    if (!std::isfinite(action.position))
        return json.fail("\"pos\" of " + actionName(index) + " is not a finite number");
    return true;
}

bool readActions(JsonScanner& json, std::vector<FunscriptAction>& actions)
{
    if (!json.expect('[', "a list for \"actions\""))
        return false;
    if (json.consume(']'))
        return true;
    do {
        FunscriptAction action;
        if (!readAction(json, actions.size(), action))
            return false;
        actions.push_back(action);
    } while (json.consume(','));
    return json.expect(']', "',' or ']' in \"actions\"");
}

// Clamps positions, sorts by time and keeps the last of several actions at one time, noting each.
void repair(Funscript& script)
{
    std::size_t clamped = 0;
    std::string firstClamped;
    for (std::size_t i = 0; i < script.actions.size(); ++i) {
        double& position = script.actions[i].position;
        if (position >= 0 && position <= 100)
            continue;
        if (clamped++ == 0)
            firstClamped = actionName(i) + ": " + number(position);
        position = std::clamp(position, 0.0, 100.0);
    }
    if (clamped)
        script.repairs.push_back(std::to_string(clamped) +
                                 " position(s) outside 0..100 clamped (first " + firstClamped +
                                 ")");
    auto& actions = script.actions;
    const auto byTime = [](const FunscriptAction& a, const FunscriptAction& b) {
        return a.atMs < b.atMs;
    };
    if (!std::is_sorted(actions.begin(), actions.end(), byTime)) {
        std::stable_sort(actions.begin(), actions.end(), byTime);
        script.repairs.push_back("actions were not in time order: sorted");
    }
    // Equal times are adjacent now, in file order: the last one written wins.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i + 1 < actions.size() && actions[i + 1].atMs == actions[i].atMs)
            continue;
        actions[kept++] = actions[i];
    }
    if (kept != actions.size()) {
        script.repairs.push_back(std::to_string(actions.size() - kept) +
                                 " action(s) at a time already taken dropped (the last one kept)");
        actions.resize(kept);
    }
}

} // namespace

bool parseFunscript(std::string_view text, Funscript& script, std::string& error)
{
    script = Funscript();
    JsonScanner json(text);
    bool haveActions = false;
    bool inverted = false;
    bool ok = json.expect('{', "a funscript object");
    if (ok && !json.consume('}')) {
        std::string key;
        do {
            ok = json.readString(key) && json.expect(':', "':' after a key");
            if (!ok)
                break;
            if (key == "actions") {
                if (haveActions) {
                    ok = json.fail("\"actions\" appears twice");
                    break;
                }
                haveActions = true;
                ok = readActions(json, script.actions);
            } else if (key == "inverted") {
                ok = json.readBool(inverted);
            } else {
                ok = json.skipValue(1);
            }
        } while (ok && json.consume(','));
        ok = ok && json.expect('}', "',' or '}' in the funscript object");
    }
    if (ok && !json.atEnd())
        ok = json.fail("text after the funscript object");
    if (ok && !haveActions)
        ok = json.fail("no \"actions\" list");
    if (!ok) {
        error = json.error();
        script = Funscript();
        return false;
    }
    if (inverted) {
        for (FunscriptAction& action : script.actions)
            action.position = 100.0 - action.position;
    }
    repair(script);
    return true;
}

} // namespace SDK
