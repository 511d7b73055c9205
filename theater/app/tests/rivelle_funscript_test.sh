#!/usr/bin/env bash
# Funscripts beside a movie with the real programs: Rivelle, player_sim as the player,
# platform_monitor as the platform manager. A movie with a six-axis set moves every axis; the
# next movie has only a roll script (NAME.roll.funscript): that axis follows it and the other
# five come back to rest. A broken set is reported like a broken motion path.
#   rivelle_funscript_test.sh RIVELLE PLAYER_SIM PLATFORM_MONITOR
set -euo pipefail
rivelle="$1" player_sim="$2" monitor="$3"
. "$(dirname "$0")/rivelle_private_home.sh" funscript
printf '[General]\nCloseWithPlayer=false\n' > "$settings"

script() { printf '{"actions":[{"at":0,"pos":%s},{"at":60000,"pos":%s}]}' "$1" "$2"; }
for axis in "" .pitch .roll .twist .sway .surge; do
    script 100 100 > "$work/media/all$axis.funscript"
done
script 0 0 > "$work/media/roll.roll.funscript"
script 50 50 > "$work/media/broken.funscript"
printf '{"actions":[{"at":0}]}' > "$work/media/broken.sway.funscript"

startRivelle "$rivelle"

"$monitor" --seconds 5 --out "$work/positions.csv" &
pids+=($!)
sleep 0.3
"$player_sim" open "file://$work/media/all.mp4" 60000 play wait 1200 stop \
    open "file://$work/media/roll.mp4" 60000 play wait 1200 stop \
    open "file://$work/media/broken.mp4" 60000 play wait 500 close >/dev/null ||
    fail "player_sim failed"
wait "${pids[1]}" || true

grep -q "Motion path: $work/media/all.funscript" "$log" || fail "the six-axis set was not loaded"
grep -q "Motion path: $work/media/roll.roll.funscript" "$log" || fail "the roll script was not loaded"
grep -q "Motion path: Failed to load motion track" "$log" || fail "the broken set was not refused"
grep -q "Funscript import failed: $work/media/broken.sway.funscript" "$log" ||
    fail "the log does not name the broken file"
# Columns 3..8 hold tracks 0..5.
awk -F, '
    $3 == 32767 && $4 == 32767 && $5 == 32767 && $6 == 32767 && $7 == 32767 && $8 == 32767 { all = 1 }
    all && $5 == -32767 && $3 == 0 && $4 == 0 && $6 == 0 && $7 == 0 && $8 == 0 { roll = 1 }
    END { exit !(all && roll) }' "$work/positions.csv" || {
    awk 'NR % 20 == 1' "$work/positions.csv" >&2
    fail "the seat did not ride the six axes and then the roll axis alone (positions above)"
}
echo "ok: six axes, then roll alone with the others at rest, then a broken set refused"
