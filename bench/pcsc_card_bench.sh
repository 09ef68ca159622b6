#!/usr/bin/env bash
# The card members over the PC/SC stack without hardware: a private pcscd with vpcdcard as its
# card (tests/support/pcsc/private_pcscd.sh), timed by pcsccardbench.
#
#   bench/pcsc_card_bench.sh BUILD_DIR IMAGE [--runs N]
#
# BUILD_DIR holds bin/pcsccardbench and bin/vpcdcard (a Release build with LUMO_BUILD_BENCH=ON).
set -uo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 BUILD_DIR IMAGE [--runs N]" >&2; exit 2; }
bin=$(cd "$1" && pwd)/bin
image=$(realpath "$2")
shift 2
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/pcsc/private_pcscd.sh"
pcsc_find || exit 1
pcsc_isolate "$0" "$(dirname "$bin")" "$image" "$@"

work=$(mktemp -d)
cleanup() {
  stop_card
  stop_pcscd
  rm -rf "$work"
}
trap cleanup EXIT
pcsc_setup "$work"
python3 - "$work/card.mfd" <<'PY'
import sys
card = bytearray(1024)
card[0:16] = bytes([0x5A, 0x31, 0xC0, 0x07, 0x5A ^ 0x31 ^ 0xC0 ^ 0x07, 0x08, 0x04, 0x00]) + b"LUMOBNCH"
for s in range(16):
    card[s * 64 + 48: s * 64 + 64] = b"\xff" * 6 + bytes([0xFF, 0x07, 0x80, 0x69]) + b"\xff" * 6
open(sys.argv[1], "wb").write(card)
PY
start_pcscd
lay_card "$work/card.mfd"
"$bin/pcsccardbench" "$image" --reader "$reader" "$@"
