#!/usr/bin/env bash
# Kestrel's card dialogs over the real PC/SC stack: the card test of the Kestrel end-to-end
# test (write a finger onto a new card with a key, verify against the card, empty it), with
# its card on a private pcscd's virtual reader (tests/support/pcsc/private_pcscd.sh) instead of
# the simulated reader. Skipped (77) only when pcscd or the vpcd driver is not installed.
set -uo pipefail

bin=${LUMO_BIN_DIR:?}
tests=${LUMO_TEST_BIN_DIR:?}
for tool in "$bin/vpcdcard" "$bin/liblumo.so" "$tests/test_app_endtoend"; do
  if [[ ! -e $tool ]]; then
    echo "SKIP: $tool is not built"
    exit 77
  fi
done
source "$(dirname "${BASH_SOURCE[0]}")/../../support/pcsc/private_pcscd.sh"
pcsc_find || exit 77
pcsc_isolate "$0" "$@"

pcsc_workspace
blank_card "$work/card.mfd"
start_pcscd
lay_card "$work/card.mfd"

export LUMO_E2E_PCSC_READER=$reader LUMO_E2E_PCSC_CARD=$work/card.mfd LUMO_TEST=1
export LUMO_REGISTRY=$work/registry QT_QPA_PLATFORM=offscreen
mkdir -p "$LUMO_REGISTRY"
"$tests/test_app_endtoend" --gtest_filter='*Card*' 2>&1 | tee "$work/test.log"
status=${PIPESTATUS[0]}
if ((status == 0)) && grep -q '^\[  SKIPPED \]' "$work/test.log"; then
  echo "SKIP: the Kestrel end-to-end card test skipped itself"
  exit 77
fi
if ((status == 0)) && ! grep -q '^\[  PASSED  \] 1 test' "$work/test.log"; then
  echo "FAIL: the Kestrel end-to-end card test did not run"
  status=1
fi
if ((status != 0)); then
  echo "--- pcscd log"; tail -20 "$work/pcscd.log"; echo "--- card log"; tail -20 "$work/card.log"
fi
exit $status
