#!/usr/bin/env bash
# The motionpath tool as a user runs it: create, inspect, convert, import, export, and refuse bad
# files.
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

# CSV back into a motion path: the same bytes, from a file or standard input.
"$mp" export-csv "$work/d.sph" >"$work/d.csv"
"$mp" import-csv "$work/fromcsv.sph" "$work/d.csv"
check "import-csv mirrors export-csv" cmp -s "$work/d.sph" "$work/fromcsv.sph"
"$mp" import-csv "$work/stdin.sph" <"$work/d.csv"
check "import-csv reads standard input" cmp -s "$work/d.sph" "$work/stdin.sph"
"$mp" export-csv "$work/r.sph" | "$mp" import-csv "$work/r2.sph" -
check "import-csv takes the interval from the times" cmp -s "$work/r.sph" "$work/r2.sph"
csvcase() { # description, CSV text, expected message
    printf '%b' "$2" >"$work/bad.csv"
    "$mp" import-csv "$work/refused.sph" "$work/bad.csv" 2>"$work/err"
    check "import-csv refuses $1" test $? -eq 1
    check "import-csv explains $1" grep -q "$3" "$work/err"
}
csvcase "an unknown track" 'time_ms,Elevator\n0,1\n' "line 1: unknown track 'Elevator'"
csvcase "a repeated track" 'time_ms,Triggers,Triggers\n' "appears twice"
csvcase "a time off the grid" 'time_ms,Triggers\n0,1\n20,1\n30,1\n' "line 4: the time '30' is not sample 2's (40)"
csvcase "a trigger mask above 255" 'time_ms,Triggers\n0,256\n' "is not a whole number from 0 to 255"
csvcase "a short row" 'time_ms,Down-Up Movement,Triggers\n0,1\n' "2 fields where the header has 3"
csvcase "an empty text" '' "no header line"
check "a refused CSV wrote nothing" test ! -e "$work/refused.sph"

# Funscripts: the multi-axis names both ways, repairs noted, hostile files refused.
"$mp" export-funscript "$work/d.sph" "$work/film" >"$work/out" 2>"$work/err"
check "export-funscript exits 0" test $? -eq 0
check "export-funscript lists six files" test "$(wc -l <"$work/out")" -eq 6
for axis in "" .pitch .roll .twist .sway .surge; do
    check "export-funscript writes film$axis.funscript" test -s "$work/film$axis.funscript"
done
check "export-funscript notes the triggers left out" grep -q 'trigger track is not exported' "$work/err"
"$mp" import-funscript "$work/back.sph" "$work"/film*.funscript
info="$("$mp" info "$work/back.sph")"
check "import-funscript reads all six axes" grep -q '^tracks: 6$' <<<"$info"
check "import-funscript spans the script" grep -q '^samples: 300$' <<<"$info"
"$mp" import-funscript "$work/long.sph" "$work/film.roll.funscript" --duration 5000
check "import-funscript --duration sets the length" grep -q '^samples: 500$' <<<"$("$mp" info "$work/long.sph")"
"$mp" import-funscript "$work/short.sph" "$work/film.roll.funscript" --duration 1000 2>"$work/err"
check "a --duration shorter than the script is noted" grep -q 'run past --duration' "$work/err"
check "import-funscript puts film.roll on track 2" grep -q '^time_ms,Left-Right Rotation$' <<<"$("$mp" export-csv "$work/long.sph" | head -1)"
printf '{"actions":[{"at":20,"pos":130},{"at":0,"pos":50}]}' >"$work/fix.funscript"
"$mp" import-funscript "$work/fix.sph" "$work/fix.funscript" 2>"$work/err"
check "a repairable funscript imports" test $? -eq 0
check "the repair is noted" grep -q 'note: .*fix.funscript: 1 position(s) outside 0..100 clamped' "$work/err"
check "the repaired curve" grep -q '^20,32767$' <<<"$("$mp" export-csv "$work/fix.sph")"
printf '{"actions":[{"at":0,"pos":50}' >"$work/cut.funscript"
"$mp" import-funscript "$work/cut.sph" "$work/cut.funscript" 2>"$work/err"
check "a broken funscript exits 1" test $? -eq 1
check "a broken funscript names file and place" grep -q "cut.funscript: line 1, column 30: expected ',' or ']'" "$work/err"
check "a broken funscript wrote nothing" test ! -e "$work/cut.sph"
"$mp" import-funscript "$work/two.sph" "$work/film.funscript" "$work/fix.funscript" 2>"$work/err"
check "two files for one axis are refused" grep -q 'a second file for track 0' "$work/err"
# The single-file form: all six axes in one file, read back to the same motion path as the set.
mkdir "$work/one"
"$mp" export-funscript "$work/d.sph" "$work/one/film" --single-file >"$work/out" 2>/dev/null
check "export-funscript --single-file exits 0" test $? -eq 0
check "export-funscript --single-file writes one file" test "$(cat "$work/out")" = "$work/one/film.funscript"
check "the single file lists five more axes" test "$(grep -o '"id":"[LR][012]"' "$work/one/film.funscript" | wc -l)" -eq 5
"$mp" import-funscript "$work/single.sph" "$work/one/film.funscript"
check "the single file imports" grep -q '^tracks: 6$' <<<"$("$mp" info "$work/single.sph")"
check "single file and set import alike" cmp -s <("$mp" export-csv "$work/back.sph") <("$mp" export-csv "$work/single.sph")
"$mp" import-funscript "$work/dup.sph" "$work/one/film.funscript" "$work/film.roll.funscript" 2>"$work/err"
check "an axis in the file and beside it is refused" grep -q 'film.roll.funscript: a second script for track 2 (Left-Right Rotation) after axis R1 of' "$work/err"
check "a refused set wrote nothing" test ! -e "$work/dup.sph"
printf '{"actions":[],"axes":[{"id":"V0","actions":[]},{"id":"R0","actions":[{"at":0,"pos":100}]}]}' >"$work/vib.funscript"
"$mp" import-funscript "$work/vib.sph" "$work/vib.funscript" 2>"$work/err"
check "an axis the seat has not is noted" grep -q 'note: .*vib.funscript: axes the seat has no axis for skipped: "V0"' "$work/err"
check "an axis only in the list fills its track alone" grep -q '^0,32767$' <<<"$("$mp" export-csv "$work/vib.sph")"
check "the list's axis is the twist" grep -q '^time_ms,Left-Right Horizontal Rotation$' <<<"$("$mp" export-csv "$work/vib.sph" | head -1)"
"$mp" import-funscript "$work/x.mph" "$work/film.funscript" 2>"$work/err"
check "import-funscript wants a native name" test $? -eq 2
"$mp" export-funscript "$work/d.sph" "$work/no/such/film" 2>"$work/err"
check "a failed export gives the system's reason" grep -q 'failed to export: .*No such file or directory' "$work/err"
mkdir "$work/outdir"
for base in "" "$work/outdir/" "$work/outdir/.funscript"; do
    (cd "$work/outdir" && "$mp" export-funscript "$work/d.sph" "$base" >/dev/null 2>"$work/err")
    check "export-funscript refuses the base '$base'" test $? -eq 1
    check "export-funscript says the base names no file" grep -q 'names no file' "$work/err"
done
check "no hidden funscripts written" test -z "$(ls -A "$work/outdir")"

exit $((failures > 0))
