#!/usr/bin/env bash
# fpcapture over libfprint's virtual image driver: the list of scanners, one press captured to a
# PNG with its quality, a retry reported and waited past, no scanner, usage errors.
set -uo pipefail

bin=${LUMO_BIN_DIR:?}
data=${LUMO_TEST_PRINTS:?}/tall
[[ -x $bin/fpcapture ]] || { echo "SKIP: $bin/fpcapture is not built"; exit 77; }
for tool in python3 convert; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only libfprint's virtual image driver: a real scanner on this machine is never touched.
export FP_DRIVERS_WHITELIST=virtual_image
export FP_VIRTUAL_IMAGE=$work/scanner
# shellcheck source=../../support/fprint/virtual_scanner.sh
source "${LUMO_SOURCE_DIR:?}/tests/support/fprint/virtual_scanner.sh"

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    failures=$((failures + 1))
  fi
}

check "list" "0: Virtual image device for debugging (driver virtual_image, device 0)" \
  "$("$bin/fpcapture" --list | sed 's/, device [^)]*)/, device 0)/')"

# A retry (-1, too short), then an image: the poor press is reported, the image captured.
python3 - "$work/retry.raw" <<'PY'
import struct, sys
open(sys.argv[1], "wb").write(struct.pack("=ii", -1, 1))
PY
timeout 120 "$bin/fpcapture" --timeout 60 "$work/press.png" >"$work/out" 2>"$work/err" &
pid=$!
# The retry goes first, on a connection of its own, once the device is open.
for _ in $(seq 100); do [[ -S $FP_VIRTUAL_IMAGE ]] && break; sleep 0.1; done
sleep 1
python3 - "$FP_VIRTUAL_IMAGE" "$work/retry.raw" <<'PY'
import socket, sys, time
with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
    s.connect(sys.argv[1])
    s.sendall(open(sys.argv[2], "rb").read())
    time.sleep(1.5)
PY
press "$pid" "$data/101_1.png" &
sender=$!
wait "$pid"
status=$?
wait "$sender"
check "capture status" "0" "$status"
grep -q "^poor press (quality 2): The swipe was too short" "$work/out" ||
  { echo "FAIL: no poor press reported: $(cat "$work/out")"; failures=$((failures + 1)); }
grep -q "^captured $work/press.png (288 x 384, 500 dpi), quality 0 (" "$work/out" ||
  { echo "FAIL: capture line: $(cat "$work/out" "$work/err")"; failures=$((failures + 1)); }
check "PNG written" "PNG 288x384" "$(identify -format '%m %wx%h' "$work/press.png" 2>&1)"
check "same pixels" "0" "$(compare -metric AE "$data/101_1.png" "$work/press.png" null: 2>&1)"

# No scanner at all.
out=$(FP_VIRTUAL_IMAGE= env -u FP_VIRTUAL_IMAGE "$bin/fpcapture" "$work/none.png" 2>&1)
status=$?
check "no scanner: status" "2" "$status"
check "no scanner: message" "fpcapture: No fingerprint scanner that gives images is connected." "$out"
check "no scanner: list" "no fingerprint scanner that gives images is connected" \
  "$(env -u FP_VIRTUAL_IMAGE "$bin/fpcapture" --list)"

# Usage errors.
for args in "" "--index x a.png" "--timeout 0 a.png" "a.png b.png" "--bogus a.png"; do
  # shellcheck disable=SC2086
  "$bin/fpcapture" $args >/dev/null 2>&1
  check "usage error: '$args'" "2" "$?"
done

if ((failures > 0)); then exit 1; fi
echo "fpcapture: all checks passed"
