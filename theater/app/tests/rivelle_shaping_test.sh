#!/usr/bin/env bash
# Motion shaping end to end with the real programs: Rivelle with shaping and return to rest
# switched on in its settings, player_sim as the player, platform_monitor as the platform
# manager. A start in the middle of the movie, a seek into a distant scene and a stop: every
# recorded position keeps the speed limit, the speed changes no faster than the acceleration
# limit, the seat reaches the path and in the end comes back to rest.
#   rivelle_shaping_test.sh RIVELLE PLAYER_SIM PLATFORM_MONITOR MOTIONPATH
set -euo pipefail
rivelle="$1" player_sim="$2" monitor="$3" motionpath="$4"
. "$(dirname "$0")/rivelle_private_home.sh" shaping
speed=15000 acceleration=40000 # per second, per second squared
{
    printf '[General]\nCloseWithPlayer=false\nMotionShaping=true\nReturnToRest=true\n'
    for axis in 0 1 2 3 4 5; do
        printf 'ShapingMaxSpeed_%s=%s\nShapingMaxAcceleration_%s=%s\n' "$axis" "$speed" "$axis" "$acceleration"
    done
} > "$settings"

startRivelle "$rivelle"

# Track 0 holds its sample index: at 50 s the seat belongs at 5000, at 20 s at 2000.
"$motionpath" ramp "$work/media/film.sph" --duration 100000 >/dev/null
"$monitor" --seconds 6 --out "$work/positions.csv" &
pids+=($!)
sleep 0.3
"$player_sim" open "file://$work/media/film.mp4" 100000 wait 500 seek 50000 play wait 1200 \
    seek 20000 wait 1200 stop wait 2000 close >/dev/null || fail "player_sim failed"
wait "${pids[1]}" || true

grep -q "Motion path: $work/media/film.sph" "$log" || fail "the motion path was not loaded"
# Column 1: ms, column 3: track 0. Speed: each pass covers at most 10 ms, but passes also come at
# sample turns and the monitor may miss a short one, so a step is judged over the stamps between
# two records (at least one pass, plus a millisecond for the whole-millisecond stamps).
# Acceleration: from the speeds over 100 ms windows of the monitor's own stamps (whole
# milliseconds, and a slow build reads late now and then), with room for the reader's jitter.
awk -F, -v v="$speed" -v a="$acceleration" '
    { t[NR] = $1; p[NR] = $3 }
    END {
        n = NR; if (n < 100) { print "only " n " records"; exit 1 }
        for (k = 2; k <= n; k++) {
            d = p[k] - p[k-1]; if (d < 0) d = -d
            dt = t[k] - t[k-1]; if (dt < 10) dt = 10
            if (d > v * (dt + 1) / 1000 + 0.01) { print "step of " d " in " t[k] - t[k-1] " ms at record " k; exit 1 }
            if (d > 0) moved++
        }
        w = 10
        for (k = 2 * w + 1; k <= n; k++) {
            if (t[k] - t[k-w] < 80 || t[k-w] - t[k-2*w] < 80) continue
            v1 = (p[k-w] - p[k-2*w]) / (t[k-w] - t[k-2*w]) * 1000
            v2 = (p[k] - p[k-w]) / (t[k] - t[k-w]) * 1000
            acc = (v2 - v1) / ((t[k] - t[k-2*w]) / 2) * 1000; if (acc < 0) acc = -acc
            if (acc > worst) worst = acc
        }
        for (k = 1; k <= n; k++) { if (p[k] > top) top = p[k]; if (p[k] >= 5000 && !reached) reached = k }
        printf "records %d, moving %d, highest %g, worst acceleration %.0f/s2, last %g\n", n, moved, top, worst, p[n]
        if (!reached) { print "the seat never reached the path at 5000"; exit 1 }
        if (worst > a * 1.5) { print "acceleration over the limit"; exit 1 }
        if (p[n] != 0) { print "the seat did not come back to rest"; exit 1 }
    }' "$work/positions.csv" || fail "positions out of the limits (see above)"
# The seek lands on the path again: 2000 and a little more as the movie plays on.
awk -F, '$3 >= 2000 && $3 < 2200 { found = 1 } END { exit !found }' "$work/positions.csv" \
    || fail "the seat never followed the path after the seek"
