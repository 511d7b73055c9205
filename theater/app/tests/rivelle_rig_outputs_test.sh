#!/usr/bin/env bash
# The per-axis trim and the rig outputs end to end with the real programs, as the settings file
# sets them up at start: Rivelle with axis 0 turned round and halved and both outputs on,
# player_sim as the player, platform_monitor as the platform manager, rig_listener as the rig.
# The UDP socket and the serial line get the same records, those the block got among them, in
# the same order, and every one is the trimmed path.
#   rivelle_rig_outputs_test.sh RIVELLE PLAYER_SIM PLATFORM_MONITOR MOTIONPATH RIG_LISTENER
set -euo pipefail
rivelle="$1" player_sim="$2" monitor="$3" motionpath="$4" listener="$5"
. "$(dirname "$0")/rivelle_private_home.sh" rigout

"$listener" 8 "$work/udp.txt" "$work/serial.txt" > "$work/listener.txt" &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/listener.txt" ]] && break; sleep 0.1; done
read -r port device < "$work/listener.txt" || fail "rig_listener did not start"
printf '[General]\nCloseWithPlayer=false\nAxisInvert_0=true\nAxisScale_0=50\n' > "$settings"
printf 'RigUdpEnabled=true\nRigUdpPort=%s\nRigUdpFormat={0:d}\n' "$port" >> "$settings"
printf 'RigSerialEnabled=true\nRigSerialDevice=%s\nRigSerialFormat={0:d}\\\\n\n' "$device" >> "$settings"
startRivelle "$rivelle"

# Track 0 holds its sample index: from 20 s on the path goes 2000, 2001, ...; trimmed -1000, ...
"$motionpath" ramp "$work/media/film.sph" --duration 100000 >/dev/null
"$monitor" --seconds 3 --out "$work/positions.csv" &
pids+=($!)
sleep 0.3
"$player_sim" open "file://$work/media/film.mp4" 100000 wait 300 seek 20000 play wait 1200 \
    pause wait 300 close >/dev/null || fail "player_sim failed"
wait "${pids[2]}" || true
sleep 0.5

grep -q "Rig output" "$log" && fail "the outputs met a problem"
udp="$(cat "$work/udp.txt")"
[[ "$udp" == "$(cat "$work/serial.txt")" ]] || fail "UDP and the serial line got different records"
[[ $(wc -l < "$work/udp.txt") -ge 60 ]] || fail "only $(wc -l < "$work/udp.txt") records in 1.2 s"
# 1.2 s from 20 s on: the path 2000..2120, trimmed -1000..-1060 (and rest before the seek).
awk '$1 != 0 && ($1 > -1000 || $1 < -1070) { print "untrimmed " $1; bad = 1 } END { exit bad }' \
    "$work/udp.txt" || fail "a record is not the trimmed path"
# The block's records, as the monitor saw them, among the outputs' in the same order ("{0:d}"
# rounds half a unit up).
cut -d, -f3 "$work/positions.csv" | awk 'NR == FNR { got[++n] = $1; next }
    { x = $1 + 0.5; v = int(x); if (v > x) v--
      while (k < n && got[++k] != v) {} if (got[k] != v) { print "block record " $1 " not sent"; exit 1 } }' \
    "$work/udp.txt" - || fail "the outputs missed records the block got"
echo "records $(wc -l < "$work/udp.txt"), first $(head -1 "$work/udp.txt"), last $(tail -1 "$work/udp.txt")"
