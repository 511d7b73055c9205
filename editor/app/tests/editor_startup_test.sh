#!/usr/bin/env bash
# The real Editor started from the command line under X: a built mode starts its window, an
# unknown mode name selects motion only, and a module without a signature, a tampered module
# and one signed by an unknown key are each refused with the message, exit code 1 and the
# signature code in the log.
#   editor_startup_test.sh BIN_DIR   (needs an X display: run through with-xvfb)
set -euo pipefail
bin="$1"
. "$(dirname "${BASH_SOURCE[0]}")/private_editor_home.sh"
trap '[[ -z "${pid:-}" ]] || kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT

# A program folder of its own per case: the editor takes modules from its own folder only.
install_editor() {
    local folder="$home/$1"
    mkdir -p "$folder"
    cp "$bin/Editor" "$bin/Hush64.so" "$bin/Hush64.so.sig" "$folder/"
    [[ -f "$bin/Strand3_64.so" ]] && cp "$bin/Strand3_64.so" "$bin/Strand3_64.so.sig" "$folder/"
    [[ -f "$bin/Loom64.so" ]] && cp "$bin/Loom64.so" "$bin/Loom64.so.sig" "$folder/"
    echo "$folder"
}

wait_gone() {
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

# Starts the editor, expects its main window, checks the mode it logged, ends it as logout would.
expect_window() {
    local folder="$1" expectedMode="$2"
    shift 2
    : > "$log" 2>/dev/null || true
    "$folder/Editor" "$@" >/dev/null 2>&1 &
    pid=$!
    timeout 30 xdotool search --sync --onlyvisible --class 'Editor' >/dev/null || fail "no window for $*"
    for _ in $(seq 50); do grep -q "AppContext: player mode" "$log" 2>/dev/null && break; sleep 0.1; done
    grep -q "AppContext: player mode $expectedMode\$" "$log" || fail "$*: not mode $expectedMode"
    kill -TERM "$pid"
    wait_gone "$pid" || fail "$*: did not end on SIGTERM"
    wait "$pid" || fail "$*: exit code $?"
    pid=
}

# Starts the editor, expects the refusal box, presses Enter on it as a user would, expects exit
# code 1 and the log code.
expect_refusal() {
    local folder="$1" code="$2"
    : > "$log" 2>/dev/null || true
    "$folder/Editor" -m motion_only >/dev/null 2>&1 &
    pid=$!
    window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Rivelle Editor$' | head -n 1)" ||
        fail "no refusal message for code $code"
    xdotool windowfocus --sync "$window" key --clearmodifiers Return
    wait_gone "$pid" || fail "the editor kept running after the refusal ($code)"
    set +e
    wait "$pid"
    local status=$?
    set -e
    pid=
    [[ $status -eq 1 ]] || fail "exit code $status instead of 1 (code $code)"
    grep -q "GEC:$code" "$log" || fail "no GEC:$code in the log"
    grep -q "GEC:114, X:$folder/Hush64.so" "$log" || fail "no GEC:114 with the file name"
}

folder="$(install_editor good)"
expect_window "$folder" 7 -m motion_only
expect_window "$folder" 7 --mode no_such_player
if [[ -f "$folder/Strand3_64.so" ]]; then
    expect_window "$folder" 6 -m video_libvlc3
fi
if [[ -f "$folder/Loom64.so" ]]; then
    expect_window "$folder" 0 -m video_wmf
fi

folder="$(install_editor unsigned)"
rm "$folder/Hush64.so.sig"
expect_refusal "$folder" 109

folder="$(install_editor tampered)"
printf '\x01' | dd of="$folder/Hush64.so" bs=1 seek=4096 conv=notrunc status=none
expect_refusal "$folder" 111

folder="$(install_editor stranger)"
openssl genpkey -algorithm ed25519 -out "$home/stranger.pem" 2>/dev/null
openssl pkey -in "$home/stranger.pem" -pubout -outform DER -out "$home/stranger.der"
openssl pkeyutl -sign -rawin -inkey "$home/stranger.pem" -in "$folder/Hush64.so" -out "$home/stranger.sig"
cat "$home/stranger.der" "$home/stranger.sig" > "$folder/Hush64.so.sig"
expect_refusal "$folder" 113

echo "editor start-up checks passed"
