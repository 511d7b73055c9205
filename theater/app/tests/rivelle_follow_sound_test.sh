#!/usr/bin/env bash
# "Rivelle --follow-sound MOVIE" given to a running Rivelle: the second start hands the movie
# over and ends, the first starts its sound follower (sound_follow beside it) and tells what it
# does in its log; a missing movie or one the follower cannot read is reported, a new movie
# replaces the one followed, and quitting Rivelle (or killing it) ends the follower. "Close with
# player" is on: a follower that Rivelle itself ends is no player closing. Run under
# scripts/with-pulse.
#   rivelle_follow_sound_test.sh RIVELLE
set -euo pipefail
rivelle="$1"
. "$(dirname "$0")/rivelle_private_home.sh" follow
command -v ffmpeg >/dev/null || fail "ffmpeg is needed"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=4" "$work/media/film.wav"
echo "not a movie" >"$work/media/notes.txt"

startRivelle "$rivelle"
first="${pids[0]}"
waitLog() { # PATTERN WHAT
    for _ in $(seq 300); do grep -qF -- "$1" "$log" && return 0; sleep 0.1; done
    fail "$2"
}
follower() { pgrep -P "$first" -x sound_follow || true; }
# A later start hands over; the movie path is read where it was started.
handOver() { # MOVIE
    (cd "$work" && timeout 30 "$rivelle" --follow-sound "$1" >/dev/null 2>&1) || fail "the second start failed for $1"
    kill -0 "$first" || fail "the second start ended the first"
}

handOver media/film.wav
waitLog "started for $work/media/film.wav" "the running Rivelle did not start the follower"
waitLog "Follow by sound: Listening" "the follower never said Listening"
helper=$(follower)
[[ -n "$helper" ]] || fail "no sound_follow runs under Rivelle"

handOver media/missing.mp4
waitLog "The movie $work/media/missing.mp4 does not exist" "a missing movie was not reported"
[[ "$(follower)" == "$helper" ]] || fail "a missing movie stopped the movie followed"

handOver media/notes.txt
waitLog "stopped following $work/media/film.wav" "a new movie did not stop the follower of the last"
waitLog "Follow by sound: sound_follow: $work/media/notes.txt" "the follower's failure was not reported with its reason"
for _ in $(seq 50); do kill -0 "$helper" 2>/dev/null || break; sleep 0.1; done
kill -0 "$helper" 2>/dev/null && fail "the follower of the last movie still runs"
[[ -z "$(follower)" ]] || fail "a follower that failed still runs"
sleep 1 # the closing record of the stopped follower reaches the engine
kill -0 "$first" || fail "Rivelle quit when it ended its own follower"

handOver media/film.wav
for _ in $(seq 100); do helper=$(follower); [[ -z "$helper" ]] || break; sleep 0.1; done
[[ -n "$helper" ]] || fail "the follower did not start again"
kill -TERM "$first"
wait "$first" || fail "Rivelle exited with $? on SIGTERM"
kill -0 "$helper" 2>/dev/null && fail "the follower outlived Rivelle"

# Started with the movie, and then killed: the follower goes with it.
"$rivelle" --follow-sound "$work/media/film.wav" >/dev/null 2>&1 &
first=$!
pids+=($first)
for _ in $(seq 300); do helper=$(follower); [[ -z "$helper" ]] || break; sleep 0.1; done
[[ -n "$helper" ]] || fail "Rivelle started with a movie did not start the follower"
kill -KILL "$first"
for _ in $(seq 50); do kill -0 "$helper" 2>/dev/null || break; sleep 0.1; done
kill -0 "$helper" 2>/dev/null && fail "the follower outlived a killed Rivelle"
echo "follow by sound: handed over, reported, replaced and ended with Rivelle"
