#!/usr/bin/env bash
# The motionpath tool as a user runs it: create, inspect, convert, export, and refuse bad files.
set -uo pipefail
mp="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then the condition's command
    local what="$1"; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

"$mp" new "$work/a.sph" --duration 1000 --interval 20 --tracks 0,6 >/dev/null 2>&1
check "new exits 0" test $? -eq 0
info="$("$mp" info "$work/a.sph")"
check "info shows interval" grep -q '^interval: 20 ms$' <<<"$info"
check "info shows samples" grep -q '^samples: 50$' <<<"$info"
check "info shows duration" grep -q '^duration: 1000 ms$' <<<"$info"
check "info lists the trigger track" grep -q 'Triggers' <<<"$info"

"$mp" demo "$work/d.sph" --duration 3000 >/dev/null
"$mp" convert "$work/d.sph" "$work/e.sph"
check "convert keeps the bytes" cmp -s "$work/d.sph" "$work/e.sph"
csv="$("$mp" export-csv "$work/d.sph")"
check "csv header names tracks" grep -q '^time_ms,Down-Up Movement,.*,Triggers$' <<<"$csv"
check "csv has one line per sample" test "$(wc -l <<<"$csv")" -eq 301
check "csv times step by the interval" grep -q '^2990,' <<<"$csv"

"$mp" ramp "$work/r.sph" --duration 2000 --interval 20 >/dev/null
ramp="$("$mp" export-csv "$work/r.sph")"
check "ramp holds track 0 only" grep -q '^time_ms,Down-Up Movement$' <<<"$ramp"
check "ramp sample holds its index" grep -q '^1980,99$' <<<"$ramp"

printf 'garbage' >"$work/bad.sph"
"$mp" info "$work/bad.sph" >/dev/null 2>"$work/err"
check "bad file exits 1" test $? -eq 1
check "bad file explains on stderr" grep -q 'failed to load' "$work/err"
"$mp" new "$work/z.sph" --duration 100 --interval 0 2>/dev/null
check "zero interval is refused" test $? -eq 2
"$mp" frobnicate 2>/dev/null
check "unknown command exits 2" test $? -eq 2

# Hostile and mistaken names: each refused at once with its reason, nothing written.
mkfifo "$work/fifo.sph"
timeout 10 "$mp" info "$work/fifo.sph" >/dev/null 2>"$work/err"
check "a FIFO is refused, not waited for" test $? -eq 1
check "a FIFO is named as such" grep -q 'not a regular file' "$work/err"
"$mp" convert "$work/d.sph" "$work/d.mph" 2>"$work/err"
check "convert to a non-native name is refused" test $? -eq 2
check "convert says which suffix" grep -q 'must end in .sph' "$work/err"
check "convert wrote nothing" test ! -e "$work/d.mph"
for command in new demo ramp; do
    "$mp" "$command" "$work/huge.sph" --duration 43000000000 2>"$work/err"
    check "$command refuses a duration beyond the longest path" test $? -eq 2
done
check "no huge file written" test ! -e "$work/huge.sph"
printf 'x' >"$work/plain"
"$mp" new "$work/plain/a.sph" --duration 100 2>"$work/err"
check "a failed save gives the system's reason" grep -q "failed to save.*: Not a directory" "$work/err"

exit $((failures > 0))
