#!/usr/bin/env bash
# The Rivelle program as a user meets it: a second start ends at once and brings the running
# one forward, "--kill" ends the running one, SIGTERM quits cleanly.
#   rivelle_program_test.sh PATH_TO_RIVELLE PATH_TO_PLAYER_SIM   (needs an X display: run through
#   with-xvfb)
set -euo pipefail
rivelle="$1"
player_sim="$2"
home="$(mktemp -d)"
trap '[[ -z "${first:-}" ]] || kill "$first" 2>/dev/null || true; [[ -z "${hung:-}" ]] || kill "$hung" 2>/dev/null || true; rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" ARVENKO_REGISTRY_DIR="$home"
export XDG_RUNTIME_DIR="$home"
# Qt keeps the single-instance marker and socket under the temporary folder: a private one keeps
# other Rivelle instances on the machine out of this test.
export TMPDIR="$home"
fail() { echo "FAIL: $*" >&2; exit 1; }
# Debug lines in the log tell when the instance is up.
printf '[Software\\Arvenko\\Rivelle_PlayerAssistant]\nLogLevel=dword:00000003\n' > "$home/registry.ini"
log="$home/data/Arvenko/Logs/Rivelle_PlayerAssistant.log"
# A player closing anywhere on the machine must not end the instance under test.
mkdir -p "$home/config/Arvenko"
printf '[General]\nCloseWithPlayer=false\n' > "$home/config/Arvenko/Rivelle Player.conf"
waitForStart() { # count of "Rivelle exec" lines to wait for
    for _ in $(seq 600); do
        local count
        count=$(grep -c 'Rivelle exec' "$log" 2>/dev/null) || count=0
        ((count >= $1)) && return 0
        sleep 0.1
    done
    fail "Rivelle did not start"
}

"$rivelle" >/dev/null 2>&1 &
first=$!
waitForStart 1
kill -0 "$first" || fail "the first instance did not keep running"

start=$(date +%s%N)
# Generous limits: sanitizer builds on a busy machine start slowly.
timeout 30 "$rivelle" >/dev/null 2>&1 || fail "second instance failed"
(( ($(date +%s%N) - start) / 1000000 < 30000 )) || fail "second instance took too long"
kill -0 "$first" || fail "the second instance ended the first"

timeout 30 "$rivelle" --kill >/dev/null 2>&1 || fail "--kill failed"
for _ in $(seq 200); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "--kill did not end the running instance"
wait "$first" || fail "the killed instance exited with $?"

"$rivelle" >/dev/null 2>&1 &
first=$!
waitForStart 2
kill -TERM "$first"
wait "$first" || fail "SIGTERM: exit code $?"
[[ -z "$(ls -A "$home/data/Arvenko/CrashReports" 2>/dev/null)" ]] || fail "a crash report was written"
grep -c "Rivelle exec" "$log" >/dev/null || fail "no log"

# A player that hangs holding the playback record guard over a record not read yet must not keep
# Rivelle from quitting.
"$player_sim" open file:///nowhere/film.mp4 1000 hang 30000 >"$home/player_sim.out" 2>&1 &
hung=$!
for _ in $(seq 100); do grep -q hanging "$home/player_sim.out" && break; sleep 0.1; done
grep -q hanging "$home/player_sim.out" || fail "player_sim did not take the guard"
"$rivelle" >/dev/null 2>&1 &
first=$!
waitForStart 3
sleep 0.5
kill -TERM "$first"
for _ in $(seq 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "SIGTERM not honoured while a player holds the guard"
wait "$first" || fail "SIGTERM with the guard held: exit code $?"
first=
kill "$hung"
wait "$hung" 2>/dev/null || true
hung=
echo "Rivelle program checks passed"
