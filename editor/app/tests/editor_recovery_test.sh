#!/usr/bin/env bash
# The real Editor keeps unsaved work through a kill: a motion path is opened and edited (the
# title gets its "*"), its recovery copy is written (autosave every second here), the program
# is killed with SIGKILL; the next start offers the copy, "Restore" brings the edit back as
# unsaved work of the original file, and Save writes it there and removes the copy. A damaged
# copy is then reported and set aside, and the start goes on.
#   editor_recovery_test.sh BIN_DIR MOTIONPATH_TOOL   (needs an X display: run through with-xvfb)
set -euo pipefail
bin="$1"
motionpath="$2"
. "$(dirname "${BASH_SOURCE[0]}")/private_editor_home.sh"
trap '[[ -z "${pid:-}" ]] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
recovery="$home/data/Arvenko/Recovery"
mkdir -p "$home/app" "$home/work" "$home/config/Arvenko"
cp "$bin/Editor" "$bin/Hush64.so" "$bin/Hush64.so.sig" "$home/app/"
printf '[General]\nAutosaveIntervalSeconds=1\nForwardMovementToPlatform=false\n' \
    > "$home/config/Arvenko/Rivelle Editor.conf"
ride="$home/work/ride.sph"
"$motionpath" demo "$ride" --duration 20000 >/dev/null
original="$("$motionpath" info "$ride")"

start_editor() {
    "$home/app/Editor" -m motion_only >/dev/null 2>&1 &
    pid=$!
}
# The first visible window whose title (as X's plain WM_NAME, without the program's name) or, with
# --class, whose class matches. Asked again until found: a window that closes while xdotool walks
# the tree ends that search with BadWindow.
window() {
    local by=--name
    [[ "$1" == --class ]] && { by=--class; shift; }
    local found
    for _ in $(seq 60); do
        found="$(xdotool search --onlyvisible "$by" "$1" 2>/dev/null | head -n 1 || true)"
        [[ -n "$found" ]] && { echo "$found"; return 0; }
        sleep 0.5
    done
    return 1
}
keys() {
    local target="$1"
    shift
    xdotool windowfocus --sync "$target" key --clearmodifiers "$@"
}
wait_for() {
    for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done
    fail "$2"
}
copies() { ls "$recovery"/*.sph 2>/dev/null | wc -l; }

# Open the motion path by its file dialog, select all and clear one track from a row's menu.
start_editor
main="$(window --class Editor)" || fail "no window"
keys "$main" ctrl+p
dialog="$(window '^Load motion path')" || fail "no file dialog"
sleep 1 # the dialog reads its folder before the name field takes keys
xdotool windowfocus --sync "$dialog" type --delay 5 "$ride"
xdotool key --clearmodifiers Return
main="$(window '^ride\.sph$')" || fail "the title does not name the file"
keys "$main" ctrl+a
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT / 2)) click 3
sleep 0.5
xdotool key Down Down Return # "Add effect", "Clear"
window '^ride\.sph\*$' >/dev/null || fail "no '*' in the title after the edit"
wait_for '[[ $(copies) -ge 1 ]]' "no recovery copy written"
sleep 1.5 # a second copy would follow a further change; there is none
copy="$(ls "$recovery"/*.sph)"
[[ "$("$motionpath" info "$copy")" != "$original" ]] || fail "the copy lacks the edit"
[[ "$("$motionpath" info "$ride")" == "$original" ]] || fail "the author's file was written"
recovered="$("$motionpath" info "$copy")"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=

# The next start offers the copy; Restore, then Save to the original file.
: > "$log"
start_editor
offer="$(window '^Recover unsaved motion paths')" || fail "no recovery offer after the kill"
grep -q "Recovery copy offered: ride.sph — written .* — 0:00:20" "$log" || fail "offer line: $(grep Recovery "$log")"
keys "$offer" Return
main="$(window '^ride\.sph\*$')" || fail "the restored path is not unsaved work of ride.sph"
keys "$main" ctrl+s
window '^ride\.sph$' >/dev/null || fail "the save did not clear the '*'"
edited="$("$motionpath" info "$ride")"
[[ "$edited" != "$original" ]] || fail "the saved file lacks the restored edit"
[[ "$edited" == "$recovered" ]] || fail "the saved file is not the recovered work"
wait_for '[[ $(copies) -eq 0 ]]' "the save did not remove the recovery copy"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? after SIGTERM"
pid=

# A damaged copy: reported, set aside, and the window is there.
mkdir -p "$recovery"
printf 'not a motion path' > "$recovery/broken.sph"
printf '{"file": "%s", "video": ""}' "$ride" > "$recovery/broken.json"
: > "$log"
start_editor
box="$(window '^Recover unsaved motion paths')" || fail "the damaged copy was not reported"
grep -q "Recovery copy damaged, set aside: broken.sph" "$log" || fail "no damaged line in the log"
keys "$box" Return
sleep 0.5
kill -0 "$pid" || fail "the start did not survive a damaged copy"
[[ -e "$recovery/broken.sph.damaged" && ! -e "$recovery/broken.sph" ]] || fail "not set aside"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? after SIGTERM"
pid=
echo "editor recovery checks passed"
