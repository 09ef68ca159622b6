#!/usr/bin/env bash
# A real scanner through libfprint, without hardware: libfprint's own virtual image driver
# (FP_VIRTUAL_IMAGE, a socket of this test) behind the engine with Sensor=libfprint, driven by
# lumoctl. The sensor starts, names its device, a verification capture through the dialog
# matches a registration made from another impression of the same finger and not another
# finger, an enrollment of four presses through the dialog makes a registration of the finger,
# and without a device the sensor is reported as not connected.
#
# The test plays the scanner: it sends an image over the driver's socket (two native int32
# values, width and height, then the grey pixels) until lumoctl ends. libfprint drops an image
# that arrives between two captures, so sending again is what a user pressing again would do.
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
lumo() { "$bin/lumoctl" "$@" 2>"$work/err"; }

# shellcheck source=../../support/fprint/virtual_scanner.sh
source "${LUMO_SOURCE_DIR:?}/tests/support/fprint/virtual_scanner.sh"

"$bin/regsvr" "$bin/liblumo.so" || { echo "FAIL: regsvr"; exit 1; }

# The scanner starts and names its driver and device.
out=$(lumo "call InitSensor" "get SensorSN")
check "InitSensor" "0" "$(printf '%s\n' "$out" | sed -n 1p)"
[[ $(printf '%s\n' "$out" | sed -n 2p) == virtual_image:* ]] ||
  check "SensorSN names the driver" "virtual_image:<id>" "$(printf '%s\n' "$out" | sed -n 2p)"

# A verification capture through the dialog, matched against registrations from files.
reg=$(lumo "call GetRegTemplateFromFile $data/103_1.png 500")
other=$(lumo "call GetRegTemplateFromFile $data/107_1.png 500")
[[ -n $reg && -n $other ]] || { echo "FAIL: templates from files: $(cat "$work/err")"; exit 1; }
timeout 120 "$bin/lumoctl" "call GetVerTemplate" "get VerifyTemplate" >"$work/out" 2>"$work/err" &
pid=$!
press "$pid" "$data/103_5.png" &
sender=$!
wait "$pid"
wait "$sender"
check "verification capture" "true" "$(sed -n 1p "$work/out")"
ver=$(sed -n 2p "$work/out")
if [[ -z $ver ]]; then
  echo "FAIL: no verification template: $(cat "$work/err")"
  failures=$((failures + 1))
else
  check "same finger" "true" "$(lumo "call MatchFinger $reg $ver")"
  check "other finger" "false" "$(lumo "call MatchFinger $other $ver")"
fi

# An enrollment of four presses through the enrollment dialog gives a registration template of
# the finger.
timeout 180 "$bin/lumoctl" "put EnrollCount 4" "put DefaultRegFinger 2" "put IsAutoRegister 1" \
  "call Register" "get RegisterTemplate" >"$work/out" 2>"$work/err" &
pid=$!
press "$pid" "$data/103_2.png" "$data/103_3.png" "$data/103_4.png" "$data/103_6.png" &
sender=$!
wait "$pid"
wait "$sender"
check "enrollment" "true" "$(sed -n 1p "$work/out")"
enrolled=$(sed -n 2p "$work/out")
if [[ -z $enrolled || -z ${ver:-} ]]; then
  echo "FAIL: no registration template: $(cat "$work/err")"
  failures=$((failures + 1))
else
  check "enrolled: same finger" "true" "$(lumo "call MatchFinger $enrolled $ver")"
  check "enrolled: other finger" "false" "$(lumo "call MatchFinger $enrolled $other")"
fi

# No device: the scanner is not connected.
unset FP_VIRTUAL_IMAGE
check "InitSensor without a device" "2" "$(lumo "call InitSensor")"

"$bin/regsvr" -u "$bin/liblumo.so" >/dev/null
if ((failures > 0)); then exit 1; fi
echo "libfprint end to end: all checks passed"
