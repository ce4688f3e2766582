#!/bin/sh
# ferolin mark, jog, tool and home end to end on the simulated machines: pictures, counters saved
# after every piece, --no-save, Ctrl+C, exit codes.
# usage: mark-machine.sh FEROLIN FEROLIN_SIM FONT_DIR EXAMPLES_DIR
set -u
ferolin="$1"
simulator="$2"
fonts="$3"
examples="$4"
work="$(mktemp -d)"
simpid=""
trap '[ -n "$simpid" ] && kill "$simpid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
counter() { "$ferolin" show "$1" | sed -n 's/.*counter at .*-> "\([0-9]*\)".*/\1/p'; }

mkdir "$work/home"
cp "$fonts/STANDARD.SGF" "$work/home/"
export FEROLIN_HOME="$work/home"
cp "$examples/nameplate.mkt" "$work/plate.mkt"
[ "$(counter "$work/plate.mkt")" = "00007" ] || fail "unexpected sample counter $(counter "$work/plate.mkt")"

# Two pieces on the simulated controller: a picture each, the counter saved after each.
"$ferolin" mark "$work/plate.mkt" --pieces 2 --simulate "$work/piece" --plot-file "$work/PLOTFILE.DYN" \
  >"$work/out" 2>"$work/err" || fail "mark exit $?: $(cat "$work/err")"
for n in 1 2; do
  [ "$(head -c 4 "$work/piece-$n.png" | tail -c 3)" = "PNG" ] || fail "no picture of piece $n"
done
grep -q "^2 of 2 pieces marked" "$work/out" || fail "no summary: $(cat "$work/out")"
[ "$(counter "$work/plate.mkt")" = "00009" ] || fail "counter not saved: $(counter "$work/plate.mkt")"

# --no-save leaves the layout as it was.
"$ferolin" mark "$work/plate.mkt" --simulate --plot-file "$work/PLOTFILE.DYN" --no-save >/dev/null 2>&1 \
  || fail "mark --no-save exit $?"
[ "$(counter "$work/plate.mkt")" = "00009" ] || fail "--no-save changed the layout"

# Ctrl+C in the second piece: the first one counts, the second does not, exit 1. The output of the
# run before must not be mistaken for this run's first piece.
rm -f "$work/out" "$work/err"
"$ferolin" mark "$work/plate.mkt" --pieces 5 --simulate --plot-file "$work/PLOTFILE.DYN" \
  >"$work/out" 2>"$work/err" &
markpid=$!
i=0
while ! grep -q "^piece 1:" "$work/out" 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 600 ] || fail "first piece never finished"; sleep 0.05
done
kill -INT "$markpid"
wait "$markpid"
[ $? -eq 1 ] || fail "a stopped run must exit 1"
grep -q "stopped" "$work/err" || fail "no stop message: $(cat "$work/err")"
[ "$(counter "$work/plate.mkt")" = "00010" ] || fail "after Ctrl+C the counter is $(counter "$work/plate.mkt")"

# No controller on the port: message 5002, exit 1, nothing counted.
FEROLIN_COM9=/nonexistent/tty "$ferolin" mark "$work/plate.mkt" --port 9 --plot-file "$work/PLOTFILE.DYN" \
  >/dev/null 2>"$work/err"
[ $? -eq 1 ] || fail "mark without a controller must exit 1"
grep -q "System not ready." "$work/err" || fail "no message 5002: $(cat "$work/err")"
[ "$(counter "$work/plate.mkt")" = "00010" ] || fail "a piece without a controller was counted"

# A graphic whose plot file is missing: "No access to HPGL-file" (5018) for it; `plot` and `mark`
# exit 1, and the piece is neither sent nor counted. The folder's name is spelt in UTF-8 on the
# disk and in Windows-1252 inside the layout.
mkdir "$work/Prüfung €"
cp "$examples/graphic.mkt" "$work/Prüfung €/graphic.mkt"
"$ferolin" plot "$work/Prüfung €/graphic.mkt" -o "$work/graphic.DYN" 2>"$work/err"
[ $? -eq 1 ] || fail "plot without the graphic's file must exit 1"
grep -q "No access to HPGL-file" "$work/err" || fail "no message 5018: $(cat "$work/err")"
grep -q "could not be written" "$work/err" || fail "plot does not say what is missing: $(cat "$work/err")"
"$ferolin" mark "$work/Prüfung €/graphic.mkt" --simulate --plot-file "$work/PLOTFILE.DYN" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "mark of an incomplete piece must exit 1"
grep -q "^piece 1: incomplete, not sent" "$work/out" || fail "incomplete piece: $(cat "$work/out")"
grep -q "^0 of 1 pieces marked" "$work/out" || fail "an incomplete piece was counted: $(cat "$work/out")"
# With its plot file beside it, the layout in that folder is marked.
cp "$examples/logo.plt" "$work/Prüfung €/logo.plt"
"$ferolin" plot "$work/Prüfung €/graphic.mkt" -o "$work/graphic.DYN" || fail "plot in Prüfung € exit $?"

# Wrong usage.
"$ferolin" mark 2>/dev/null; [ $? -eq 2 ] || fail "mark without a layout must exit 2"
"$ferolin" mark "$work/plate.mkt" --pieces 0 2>/dev/null; [ $? -eq 2 ] || fail "--pieces 0 must exit 2"
"$ferolin" jog W 1 2>/dev/null; [ $? -eq 2 ] || fail "jog W must exit 2"

# jog, tool and home against the simulator program.
"$simulator" telegram --link "$work/tty" >"$work/sim.out" 2>&1 &
simpid=$!
i=0
while [ ! -e "$work/tty" ]; do i=$((i + 1)); [ $i -lt 200 ] || fail "simulator did not start"; sleep 0.05; done
export FEROLIN_COM5="$work/tty"
"$ferolin" jog Y 1.0 --port 5 >"$work/out" || fail "jog exit $?"
grep -q "axis 1 moved by -72 steps" "$work/out" || fail "jog Y 1.0: $(cat "$work/out")"
"$ferolin" tool on --port 5 || fail "tool on exit $?"
"$ferolin" home --port 5 --layout "$work/plate.mkt" || fail "home exit $?"
exit 0
