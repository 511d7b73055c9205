#!/usr/bin/env bash
# Two users on one machine, each with a Rivelle of their own: a player of one user drives only
# that user's Rivelle and seat; the other user's Rivelle runs beside it and stays still. The
# users are two shared memory namespaces (the ones a uid gives), so the test needs no second
# account; both Rivelles share one temporary folder, as two users' programs do.
#   rivelle_two_users_test.sh RIVELLE PLAYER_SIM PLATFORM_MONITOR MOTIONPATH
set -euo pipefail
rivelle="$1" player_sim="$2" monitor="$3" motionpath="$4"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    for ns in "${ns_a:-}" "${ns_b:-}"; do
        [[ -n "$ns" ]] && rm -f /dev/shm/"$ns"* 2>/dev/null
    done
    # A program that ends by a signal may still be writing its last lines (or a sanitized build its
    # report) for a moment: the folder goes once they are done.
    for _ in $(seq 50); do rm -rf "$work" 2>/dev/null && break; sleep 0.1; done
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for u in a b; do echo "--- Rivelle $u"; cat "$work/$u/data/Arvenko/Logs/Rivelle_PlayerAssistant.log" 2>/dev/null; done; exit 1; }
ns_a="twousers$$a." ns_b="twousers$$b."
export TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
mkdir -p "$TMPDIR"

# Runs a command in a user's environment (a home of their own and their namespace). It replaces
# the shell it runs in: started with "&", $! is the command itself, so cleanup can end it.
as() { # a|b COMMAND...
    local user="$1" ns
    shift
    [[ "$user" == a ]] && ns="$ns_a" || ns="$ns_b"
    exec env XDG_DATA_HOME="$work/$user/data" XDG_CONFIG_HOME="$work/$user/config" \
        ARVENKO_REGISTRY_DIR="$work/$user" XDG_RUNTIME_DIR="$work/$user" ARVENKO_SHM_NAMESPACE="$ns" "$@"
}
log() { echo "$work/$1/data/Arvenko/Logs/Rivelle_PlayerAssistant.log"; }
for u in a b; do
    mkdir -p "$work/$u/config/Arvenko"
    printf '[Software\\Arvenko\\Rivelle_PlayerAssistant]\nLogLevel=dword:00000003\n' > "$work/$u/registry.ini"
    printf '[General]\nCloseWithPlayer=false\n' > "$work/$u/config/Arvenko/Rivelle Player.conf"
    as "$u" "$rivelle" >/dev/null 2>&1 &
    pids+=($!)
done
for u in a b; do
    for _ in $(seq 300); do grep -q 'Rivelle exec' "$(log "$u")" 2>/dev/null && break; sleep 0.1; done
    grep -q 'Rivelle exec' "$(log "$u")" 2>/dev/null || fail "the Rivelle of user $u did not start"
done
kill -0 "${pids[0]}" && kill -0 "${pids[1]}" || fail "one user's Rivelle refused the other's"

mkdir -p "$work/media"
"$motionpath" ramp "$work/media/film.sph" --duration 10000 >/dev/null
for u in a b; do
    as "$u" "$monitor" --seconds 4 --out "$work/$u/positions.csv" &
    pids+=($!)
done
sleep 0.3
(as a "$player_sim" open "file://$work/media/film.mp4" 10000 wait 200 play wait 2000 stop wait 200 close >/dev/null) \
    || fail "player_sim failed"
wait "${pids[2]}" "${pids[3]}" || true

grep -q "Motion path: $work/media/film.sph" "$(log a)" || fail "user a's Rivelle did not load the movie's motion path"
grep -q "Motion path:" "$(log b)" && fail "user b's Rivelle followed user a's player"
# Track 0 is column 3; a ramp moves it.
moving() { (awk -F, '$3 != 0' "$work/$1/positions.csv" 2>/dev/null || true) | wc -l; }
moving_a=$(moving a)
moving_b=$(moving b)
((moving_a > 50)) || fail "user a's seat did not move ($moving_a records)"
((moving_b == 0)) || fail "user b's seat moved ($moving_b records)"
echo "two users: a's seat moved in $moving_a records, b's stayed still"
