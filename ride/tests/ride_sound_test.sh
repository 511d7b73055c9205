#!/usr/bin/env bash
# The ride with a player that has no plug-in of ours: ffplay plays a generated movie into the
# private null sink of scripts/with-pulse, the real Rivelle started with "--follow-sound" runs
# its sound follower, and platform_monitor reads the seat. The motion path is a ramp (track 0
# holds each 10 ms sample's index), so each position record tells which moment of the movie the
# seat is at. Judged: the lock, the seat running with the sound (steady, at the player's start),
# a pause of the player that stops the seat, and the seat moving again after it. A private
# namespace and home: no block of the machine is touched.
#   ride_sound_test.sh RIVELLE MOTIONPATH PLATFORM_MONITOR   (under scripts/with-pulse)
set -euo pipefail
rivelle="$1" motionpath="$2" monitor="$3"
. "$(dirname "$0")/../../theater/app/tests/rivelle_private_home.sh" ridesound
for tool in ffmpeg ffplay python3; do command -v "$tool" >/dev/null || fail "$tool is needed"; done
monoMs() { python3 -c 'import time; print(round(time.monotonic() * 1000))'; }
waitLog() { # PATTERN SECONDS WHAT
    for _ in $(seq $(($2 * 10))); do grep -qF -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
    fail "$3"
}

# Chirps and noise bursts over a quiet noise bed: never silent (silence where the soundtrack
# has sound is a pause) and never the same twice, sound to lock on all through the movie.
movie="$work/media/film.mp4" positions="$work/positions.csv"
ffmpeg -loglevel error -f lavfi -i "aevalsrc='0.3*sin(2*PI*(300+90*mod(t,1.3))*t)*gt(mod(t,1.3),0.6)+0.4*(random(0)-0.5)*gt(sin(2*PI*0.9*t),0.2)+0.03*(random(1)-0.5)':s=44100:d=40" \
    -c:a aac -b:a 128k "$movie"
"$motionpath" ramp "$work/media/film.sph" --duration 40000 >/dev/null
printf '[General]\nCloseWithPlayer=false\n' >"$settings"

"$rivelle" --follow-sound "$movie" >/dev/null 2>&1 &
pids+=($!)
waitLog "Follow by sound: Listening" 30 "Rivelle's sound follower did not start listening"
"$monitor" --out "$positions" &
pids+=($!)
sleep 2.5 # the idle null sink's first recording wakes slowly
startMs=$(monoMs)
SDL_AUDIODRIVER=pulseaudio ffplay -nodisp -autoexit -loglevel error "$movie" >"$work/ffplay.log" 2>&1 &
player=$!
pids+=($player)
waitLog "Follow by sound: Locked at" 8 "no lock within 8 s of the player's start"
lockMs=$(monoMs)
echo "locked $((lockMs - startMs)) ms after the player started"
sleep 6
kill -STOP "$player"
pauseMs=$(monoMs)
sleep 5
kill -CONT "$player"
resumeMs=$(monoMs)
sleep 6
kill "$player" 2>/dev/null || true

# Each record's movie start: when it was seen less the movie time it holds.
starts() { # FROM_MS TO_MS
    awk -F, -v from="$1" -v to="$2" '$1 >= from && $1 < to && $3 > 0 { printf "%.0f\n", $1 - $3 * 10 }' "$positions"
}
# The 5th and 95th percentiles and the count.
spread() { sort -n | awk '{ v[n++] = $1 } END { if (n) print v[int(n * 0.05)], v[int(n * 0.95)], n; else print "none" }'; }
read -r lo hi n < <(starts $((lockMs + 1000)) "$pauseMs" | spread) || true
[[ "$lo" != none ]] || fail "the seat did not move while the player played"
((n > 200)) || fail "the seat moved in only $n records while the player played"
echo "while playing: the movie's start as the seat has it $((lo - startMs)) to $((hi - startMs)) ms (p5 to p95) after the player started ($n records)"
((hi - lo <= 60)) || fail "the seat did not run steadily with the sound: its start moved by $((hi - lo)) ms"
((lo - startMs >= -100 && hi - startMs <= 1000)) || fail "the seat is not where the player is"

# The sound stops a while after the player (its buffer plays out): the seat stands still by 3 s.
still=$(awk -F, -v from=$((pauseMs + 3000)) -v to="$resumeMs" '$1 >= from && $1 < to { print $3 }' "$positions" | sort -u | wc -l)
((still <= 1)) || fail "the seat kept moving while the player was paused ($still positions)"
moved=$(awk -F, -v from="$resumeMs" -v to=$((resumeMs + 6000)) '$1 >= from && $1 < to { print $3 }' "$positions" | sort -u | wc -l)
((moved > 100)) || fail "the seat did not move again after the pause ($moved positions)"
echo "ride by sound: locked, steady, stopped with the pause and moved on after it"
