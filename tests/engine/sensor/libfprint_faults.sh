#!/usr/bin/env bash
# Faults of a real scanner through libfprint, without hardware: libfprint's virtual image driver
# (FP_VIRTUAL_IMAGE, a socket of this test) behind the engine with Sensor=libfprint, driven by
# lumoctl through both capture dialogs. An unplugged scanner, and one that reports three device
# errors in a row, end the capture with the fault's message box and false; the next capture of
# the same program finds the scanner plugged in again; a storm of 100 retries, back to back or
# 20 and 100 ms apart, leaves the capture alive for the next good press.
#
# Every lumoctl runs under a generous timeout that only catches a capture that never ends.
set -uo pipefail

bin=${LUMO_BIN_DIR:?}
data=${LUMO_TEST_PRINTS:?}/tall
for tool in regsvr lumoctl liblumo.so; do
  if [[ ! -e $bin/$tool ]]; then
    echo "SKIP: $bin/$tool is not built"
    exit 77
  fi
done
for tool in python3 convert; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LUMO_REGISTRY=$work/registry
export QT_QPA_PLATFORM=offscreen
# Only libfprint's virtual image driver: a real scanner on this machine is never touched.
export FP_DRIVERS_WHITELIST=virtual_image
export FP_VIRTUAL_IMAGE=$work/scanner
cd "$work"
mkdir -p "$LUMO_REGISTRY"
printf '[SOFTWARE\\FPEngine]\nSensor=libfprint\n' > "$LUMO_REGISTRY/HKEY_LOCAL_MACHINE.ini"

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    failures=$((failures + 1))
  fi
}
# contains NAME TEXT FILE: the file has a line with the text.
contains() {
  grep -qF -- "$2" "$3" || {
    echo "FAIL: $1: no line with \"$2\" in:"
    sed 's/^/  /' "$3"
    failures=$((failures + 1))
  }
}
# start STATEMENT...: lumoctl in the background ($pid), its output in out and err.
start() {
  timeout 180 "$bin/lumoctl" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
}
# finish NAME: waits for lumoctl; a timeout is a capture that never ended.
finish() {
  wait "$pid"
  local status=$?
  check "$1: lumoctl ended by itself" "0" "$status"
}
# errors_until_done: device errors, one every half second, until lumoctl ends.
errors_until_done() {
  while kill -0 "$pid" 2>/dev/null; do
    scanner_command "$pid" -2 5 || break
    sleep 0.5
  done
}
# until_box: waits until lumoctl has shown a message box (or ended).
until_box() {
  while kill -0 "$pid" 2>/dev/null && ! grep -q '^box: ' "$work/err"; do sleep 0.1; done
}

# shellcheck source=../../support/fprint/virtual_scanner.sh
source "${LUMO_SOURCE_DIR:?}/tests/support/fprint/virtual_scanner.sh"

"$bin/regsvr" "$bin/liblumo.so" || { echo "FAIL: regsvr"; exit 1; }
reg=$("$bin/lumoctl" "call GetRegTemplateFromFile $data/103_1.png 500" 2>"$work/err")
[[ -n $reg ]] || { echo "FAIL: a template from a file: $(cat "$work/err")"; exit 1; }
unplugged="was unplugged: plug it in again, then try again."
fault="box: The fingerprint sensor stopped working. The fingerprint scanner"

# Unplugged during a verification capture: the box says so and the capture ends with false.
# Plugged in again, the next capture of the same program takes the press.
start "call GetVerTemplate" "call GetVerTemplate" "get VerifyTemplate"
scanner_command "$pid" -5 0
until_box
press "$pid" "$data/103_5.png" &
sender=$!
finish "unplugged, then plugged in again"
wait "$sender"
check "unplugged: the capture fails" "false" "$(sed -n 1p "$work/out")"
contains "unplugged: the fault's box" "$fault" "$work/err"
contains "unplugged: the box says why" "$unplugged" "$work/err"
check "plugged in again: the next capture" "true" "$(sed -n 2p "$work/out")"
ver=$(sed -n 3p "$work/out")
check "plugged in again: the same finger" "true" "$("$bin/lumoctl" "call MatchFinger $reg $ver" 2>&1)"

# Three device errors in a row during a verification capture.
start "call GetVerTemplate" "get VerifyTemplate"
errors_until_done
finish "three device errors"
check "three device errors: false, no template" 'false|' "$(paste -sd'|' "$work/out")"
contains "three device errors: the box says why" "failed 3 times in a row" "$work/err"
contains "three device errors: the fault's box" "$fault" "$work/err"

# The same two faults while the enrollment dialog waits for the presses of finger 2.
enroll=("put EnrollCount 4" "put DefaultRegFinger 2" "put IsAutoRegister 1" "call Register"
  "get RegisterTemplate")
start "${enroll[@]}"
scanner_command "$pid" -5 0
finish "enrollment, unplugged"
check "enrollment, unplugged: false, no template" 'false|' "$(paste -sd'|' "$work/out")"
contains "enrollment, unplugged: the box says why" "$unplugged" "$work/err"
start "${enroll[@]}"
errors_until_done
finish "enrollment, three device errors"
check "enrollment, three device errors: false, no template" 'false|' "$(paste -sd'|' "$work/out")"
contains "enrollment, three device errors: the box says why" "failed 3 times in a row" \
  "$work/err"

# A storm of 100 retries, then a good press: the capture takes it.
for gap in 0 20 100; do
  start "call GetVerTemplate" "get VerifyTemplate"
  scanner_command "$pid" -1 0 100 "$gap"
  press "$pid" "$data/103_6.png" &
  sender=$!
  finish "100 retries $gap ms apart"
  wait "$sender"
  check "100 retries $gap ms apart: the capture" "true" "$(sed -n 1p "$work/out")"
  ver=$(sed -n 2p "$work/out")
  check "100 retries $gap ms apart: the same finger" "true" \
    "$("$bin/lumoctl" "call MatchFinger $reg $ver" 2>&1)"
done

"$bin/regsvr" -u "$bin/liblumo.so" >/dev/null
if ((failures > 0)); then exit 1; fi
echo "libfprint faults: all checks passed"
