#!/bin/sh
# plotconv on the command line, without a display: exit codes, output files, status texts, the
# scale factor from the settings, the font generator; the plot output read back by hp2xx.
# usage: cli.sh PLOTCONV SAMPLE_DRAWINGS
set -u
plotconv="$1"
samples="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$work/config"  # no settings file: ScaleFactor 40

"$plotconv" --version | grep -q "02.01.00" || fail "--version"
"$plotconv" convert --help | grep -q "optimise" || fail "convert --help"
for usage in "convert" "convert a.plt" "convert a b --scale 1 1 --size 1 1" "convert a b --pixels 50 100" \
             "convert a b --optimise 16" "convert a b --rotate" "font" "font X" "font X y.sgf --sample Z" "frobnicate"; do
  # shellcheck disable=SC2086
  "$plotconv" $usage >/dev/null 2>&1
  [ $? -eq 2 ] || fail "'$usage' must exit 2"
done

# a plot file: resize by 2 and 0.5, then to the origin
printf 'IN;PU;PA100,400;PD;PA300,800;PA100,400;PU;PA5000,5000;' > "$work/in.hgl"
"$plotconv" convert "$work/in.hgl" "$work/out.plt" --scale 2 0.5 --origin --optimise 6 || fail "convert exit $?"
[ "$(cat "$work/out.plt")" = "PU;PA0,0;PD;PA400,200;PA0,0;PU;" ] || fail "plot file result: $(cat "$work/out.plt")"

# broken input: a clear error, no output file, an old output left as it was
printf 'old' > "$work/keep.plt"
head -c 300 /dev/urandom | tr -d 'PApaDdUuRr' > "$work/broken.plt"
"$plotconv" convert "$work/broken.plt" "$work/keep.plt" 2>"$work/err"
[ $? -eq 1 ] || fail "broken plot file must exit 1"
grep -q "broken.plt" "$work/err" || fail "no error naming the plot file"
[ "$(cat "$work/keep.plt")" = "old" ] || fail "the old output was touched"
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nkaputt\n' > "$work/broken.dxf"
"$plotconv" convert "$work/broken.dxf" "$work/none.plt" 2>"$work/err"
[ $? -eq 1 ] || fail "broken drawing must exit 1"
grep -q "Datei konnte nicht" "$work/err" || fail "no status text: $(cat "$work/err")"
[ ! -e "$work/none.plt" ] || fail "an output file was written for a broken drawing"
[ "$(ls "$work" | grep -c 'broken.dxf2')" -eq 0 ] || fail "a temporary file was left beside the drawing"

# the scale factor of the settings: 80 plot units per mm; 0 and text are refused
mkdir -p "$XDG_CONFIG_HOME/Halvard"
printf '[Settings]\nScaleFactor=80\n' > "$XDG_CONFIG_HOME/Halvard/plotconv.ini"
"$plotconv" convert "$work/in.hgl" "$work/mm.plt" --size 10 10 --origin --optimise 6 || fail "convert at 80 exit $?"
[ "$(cat "$work/mm.plt")" = "PU;PA0,0;PD;PA800,800;PA0,0;PU;" ] || fail "10 mm at 80 units: $(cat "$work/mm.plt")"
for bad in 0 abc; do
  printf '[Settings]\nScaleFactor=%s\n' "$bad" > "$XDG_CONFIG_HOME/Halvard/plotconv.ini"
  "$plotconv" convert "$work/in.hgl" "$work/bad.plt" 2>"$work/err"
  [ $? -eq 1 ] || fail "ScaleFactor $bad must exit 1"
  grep -q "ScaleFactorError" "$work/err" || fail "ScaleFactor $bad: no ScaleFactorError"
  [ ! -e "$work/bad.plt" ] || fail "ScaleFactor $bad: output written"
done
rm "$XDG_CONFIG_HOME/Halvard/plotconv.ini"

# a shared sample drawing from its read-only folder, every pass on, 100 mm wide; hp2xx reads the result
"$plotconv" convert "$samples/example_2000.dwg" "$work/sample.plt" --optimise all --reorder-travel --size 100 80 --origin \
  --stats >"$work/stats" 2>/dev/null || fail "sample drawing exit $?"
grep -q "^result: " "$work/stats" || fail "no figures"
hp2xx -q -m png -f "$work/sample.png" "$work/sample.plt" >/dev/null 2>&1 || fail "hp2xx cannot read the result"
[ -s "$work/sample.png" ] || fail "hp2xx drew nothing"

# fonts
"$plotconv" font "Halvard Nonexistent Grotesk" "$work/x.sgf" 2>"$work/err"
[ $? -eq 1 ] || fail "a family that is not installed must exit 1"
grep -q '"Halvard Nonexistent Grotesk" is not installed' "$work/err" || fail "no error naming the family"
[ ! -e "$work/x.sgf" ] || fail "a font was written for a missing family"
"$plotconv" font "DejaVu Sans" "$work/d.sgf" --sample "Typenschild äß€" -o "$work/d.png" >/dev/null || fail "font exit $?"
[ "$(head -c 4 "$work/d.png" | tail -c 3)" = "PNG" ] || fail "no sample picture"
grep -q "$(printf '\216H')PU;PA" "$work/d.sgf" || fail "no glyph record for H"
exit 0
