#!/usr/bin/env bash
# "Rivelle --install-vlc-plugin" as the editor starts it: only the post-installation wizard
# comes up (no engine, no instance check), and closing the wizard ends the program.
#   rivelle_install_mode_test.sh PATH_TO_RIVELLE   (needs an X display: run through with-xvfb)
set -euo pipefail
rivelle="$1"
home="$(mktemp -d)"
trap '[[ -z "${pid:-}" ]] || kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" ARVENKO_REGISTRY_DIR="$home"
export XDG_RUNTIME_DIR="$home" TMPDIR="$home" QT_QPA_PLATFORM=xcb
fail() { echo "FAIL: $*" >&2; exit 1; }
printf '[Software\\Arvenko\\Rivelle_PlayerAssistant]\nLogLevel=dword:00000003\n' > "$home/registry.ini"
log="$home/data/Arvenko/Logs/Rivelle_PlayerAssistant.log"

"$rivelle" --install-vlc-plugin >/dev/null 2>&1 &
pid=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --name 'Rivelle Post-installation Wizard' | head -n 1)" ||
    fail "the wizard did not come up"
kill -0 "$pid" || fail "the program ended with the wizard open"

# The engine's threads never start in this mode: the process keeps to Qt's own few threads.
threads=$(ls "/proc/$pid/task" | wc -l)
grep -q 'TimerWatchDog\|MediaDataReceiver' "$log" 2>/dev/null && fail "the control engine was started"

# No window manager under Xvfb: focus the window directly, then press Escape as a user would.
xdotool windowfocus --sync "$window" key --clearmodifiers Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "closing the wizard did not end the program"
wait "$pid" || fail "exit code $?"
pid=
echo "install mode checks passed ($threads threads while the wizard was open)"
