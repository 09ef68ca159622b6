#!/usr/bin/env bash
# fppress on its own: usage errors, unreadable images, atomic drops into the feed folder
# named by the engine setting SensorFeed, and the default feed folder, the user's alone.
set -uo pipefail

bin=${LUMO_BIN_DIR:?}
data=${LUMO_TEST_PRINTS:?}/tall
if [[ ! -x $bin/fppress ]]; then
  echo "SKIP: $bin/fppress is not built"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LUMO_REGISTRY=$work/registry
mkdir -p "$LUMO_REGISTRY"
printf '[SOFTWARE\\FPEngine]\nSensorFeed=%s\n' "$work/feed" > "$LUMO_REGISTRY/HKEY_LOCAL_MACHINE.ini"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$bin/fppress" >/dev/null 2>&1; [[ $? == 2 ]] || fail "no arguments: status 2 expected"
"$bin/fppress" "$data/101_1.png" 50 >/dev/null 2>"$work/err"; [[ $? == 2 ]] || fail "dpi 50: status 2 expected"
grep -q "250 to 1500" "$work/err" || fail "dpi 50: message: $(cat "$work/err")"
"$bin/fppress" "$work/missing.tif" >/dev/null 2>"$work/err"; [[ $? == 1 ]] || fail "missing image: status 1 expected"
grep -q "missing.tif" "$work/err" || fail "missing image: message: $(cat "$work/err")"
echo "not a picture" > "$work/junk.png"
"$bin/fppress" "$work/junk.png" >/dev/null 2>"$work/err"; [[ $? == 1 ]] || fail "junk image: status 1 expected"
[[ ! -e $work/feed ]] || [[ -z $(ls -A "$work/feed") ]] || fail "a refused image reached the feed folder"

"$bin/fppress" "$data/101_1.png" >"$work/out" 2>"$work/err" || fail "press 1: $(cat "$work/err")"
"$bin/fppress" "$data/101_2.png" 569 >"$work/out" 2>"$work/err" || fail "press 2: $(cat "$work/err")"
mapfile -t files < <(ls -A "$work/feed")
[[ ${#files[@]} == 2 ]] || fail "two files expected in the feed folder, got: ${files[*]}"
[[ ${files[0]} < ${files[1]} ]] || fail "drops not in order: ${files[*]}"
[[ ${files[1]} == *-569dpi.png ]] || fail "resolution not in the name: ${files[1]}"
cmp -s "$work/feed/${files[0]}" "$data/101_1.png" || fail "first press differs from its image"
grep -q "${files[1]}" "$work/out" || fail "output does not name the dropped file: $(cat "$work/out")"

# Without SensorFeed and without a runtime folder, the feed folder lies in the temporary
# folder, made for this user alone; a link another user could have put there is refused.
printf '[SOFTWARE\\FPEngine]\n' > "$LUMO_REGISTRY/HKEY_LOCAL_MACHINE.ini"
mkdir -p "$work/tmp" "$work/elsewhere"
own=$work/tmp/lumo-sensor-$(id -u)
ln -s "$work/elsewhere" "$own"
TMPDIR=$work/tmp XDG_RUNTIME_DIR='' "$bin/fppress" "$data/101_1.png" >/dev/null 2>"$work/err"
[[ $? == 1 ]] || fail "a linked feed folder: status 1 expected"
grep -q "is a symbolic link" "$work/err" || fail "a linked feed folder: message: $(cat "$work/err")"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "a press went through the link"
rm "$own"
TMPDIR=$work/tmp XDG_RUNTIME_DIR='' "$bin/fppress" "$data/101_1.png" >/dev/null 2>"$work/err" ||
  fail "the default feed folder: $(cat "$work/err")"
[[ $(stat -c %a "$own") == 700 && $(stat -c %a "$own/feed") == 700 ]] ||
  fail "the default feed folder is not the user's alone: $(stat -c %a "$own" "$own/feed")"

if ((failures > 0)); then exit 1; fi
echo "fppress: all checks passed"
