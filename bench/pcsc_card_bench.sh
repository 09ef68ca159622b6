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

pcsc_workspace
blank_card "$work/card.mfd" LUMOBNCH
start_pcscd
lay_card "$work/card.mfd"
"$bin/pcsccardbench" "$image" --reader "$reader" "$@"
