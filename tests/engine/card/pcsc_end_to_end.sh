#!/usr/bin/env bash
# The card members through the real PC/SC stack: a private pcscd whose only reader is vpcd
# (the virtual reader driver) on a private port, with vpcdcard lying on it as a MIFARE Classic
# 1K card, driven by lumoctl with CardModule=pcsc. Every card the PC/SC reader writes must be
# byte for byte the card the dump-file reader writes for the same calls.
#
# The daemon runs in a private mount namespace with its own /run/pcscd, so it neither sees
# nor disturbs a pcscd of the machine (tests/support/pcsc/private_pcscd.sh); it and the card
# are stopped at the end. Skipped (77) only when pcscd or the vpcd driver is not installed.
set -uo pipefail

bin=${LUMO_BIN_DIR:?}
data=${LUMO_TEST_PRINTS:?}/tall
for tool in regsvr lumoctl vpcdcard liblumo.so; do
  if [[ ! -e $bin/$tool ]]; then
    echo "SKIP: $bin/$tool is not built"
    exit 77
  fi
done
source "$(dirname "${BASH_SOURCE[0]}")/../../support/pcsc/private_pcscd.sh"
pcsc_find || exit 77
pcsc_isolate "$0" "$@"

pcsc_workspace
export LUMO_REGISTRY=$work/registry
export QT_QPA_PLATFORM=offscreen
cd "$work"
mkdir -p "$LUMO_REGISTRY"

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    failures=$((failures + 1))
  fi
}
lumoLines() { grep -E '^(box: |error 0x|lumoctl: )' "$1" || true; }
lumo() { "$bin/lumoctl" "$@" 2>"$work/err"; }
settings() {  # settings NAME=VALUE...: the engine's registry values
  { echo '[SOFTWARE\FPEngine]'; printf '%s\n' "SensorFeed=$work/feed" "$@"; } > "$LUMO_REGISTRY/HKEY_LOCAL_MACHINE.ini"
}
pcsc() { settings "CardModule=pcsc" "CardReader=$reader" "$@"; }
# same NAME FILE FILE: the two cards hold the same bytes.
same() {
  cmp -s "$2" "$3" || { echo "FAIL: $1: $2 and $3 differ:"; cmp -l "$2" "$3" | head -5; failures=$((failures + 1)); }
}

blank_card "$work/blank.mfd"
# The same card with every data block full of EE: no block a write leaves out can look written.
python3 - "$work/blank.mfd" "$work/filled.mfd" <<'PY'
import sys
card = bytearray(open(sys.argv[1], "rb").read())
for b in range(1, 64):
    if b % 4 != 3:
        card[b * 16:b * 16 + 16] = b"\xee" * 16
open(sys.argv[2], "wb").write(card)
PY

"$bin/regsvr" "$bin/liblumo.so" || { echo "FAIL: regsvr"; exit 1; }
settings
reg=$(lumo "call GetRegTemplateFromFile $data/103_1.png 500")
ver=$(lumo "call GetVerTemplateFromFile $data/103_6.png 0")
[[ -n $reg && -n $ver ]] || { echo "FAIL: templates from files: $(cat "$work/err")"; exit 1; }

# The same calls on the dump-file reader give the cards every PC/SC result is compared with.
cp blank.mfd expected-written.mfd
settings "CardDump=$work/expected-written.mfd"
check "dump reader: write" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"
cp expected-written.mfd expected-keyed.mfd
settings "CardDump=$work/expected-keyed.mfd"
check "dump reader: key change" $'true\ntrue\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call SetNew6FPCardKey 1 2 3 4 5 6" "call WriteTemplateToCard $reg 17 true true")"
cp filled.mfd expected-filled.mfd
settings "CardDump=$work/expected-filled.mfd"
check "dump reader: write on a filled card" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"
cp expected-keyed.mfd expected-empty.mfd
settings "CardDump=$work/expected-empty.mfd"
check "dump reader: empty" $'true\n0' "$(lumo "call Set6FPCardKey 1 2 3 4 5 6" "call EmptyMFCard true")"

start_pcscd

# Write a template with a user id, read it back, match it.
cp blank.mfd card.mfd
lay_card card.mfd --verbose
pcsc
check "write" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"
same "written card" expected-written.mfd card.mfd
commands=$(grep -c -- ' -> ' "$work/card.log")  # of the whole write
check "record header" "6a01110000" "$(xxd -p -s 16 -l 5 card.mfd)"
out=$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true")
check "read" $'true\n0' "$(printf '%s\n' "$out" | head -2)"
check "read: user id" "iUserID=17" "$(printf '%s\n' "$out" | grep '^iUserID=')"
back=$(printf '%s\n' "$out" | sed -n 's/^ARegTemplate=//p')
check "read: template matches" "true" "$(lumo "call MatchFinger $back $ver")"

# Without CardReader the reader with the card is found, on either of vpcd's two readers.
settings "CardModule=pcsc"
check "read, reader found" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
card_port=$((port + 1)) lay_card card.mfd
check "read, second reader found" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
pcsc
check "read, by the start of the name" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
settings "CardModule=pcsc" "CardReader=$reader 00 00"
check "read, the named reader is empty" $'true\n1' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
pcsc

# CardModule=auto (the default): the PC/SC reader, unless a dump file is named.
settings
check "read, card module chosen" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
settings "CardDump=$work/absent.mfd"
check "read, dump file named" $'true\n1' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
pcsc

# A reader that knows only the older authenticate command.
lay_card card.mfd --legacy-auth
pcsc
check "read, older reader" $'true\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"

# New keys: the old key is refused, the new one reads; then the card is emptied.
lay_card card.mfd
check "key change" $'true\ntrue\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call SetNew6FPCardKey 1 2 3 4 5 6" "call WriteTemplateToCard $reg 17 true true")"
same "card with new keys" expected-keyed.mfd card.mfd
check "old key refused" $'true\n1' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true" | head -2)"
check "new key reads" $'true\n0' "$(lumo "call Set6FPCardKey 1 2 3 4 5 6" "call ReadTemplateFromCard x 0 true" | head -2)"
cp card.mfd before-wrong.mfd
check "wrong key write" $'true\n1' "$(lumo "call Set6FPCardKey 9 9 9 9 9 9" "call WriteTemplateToCard $reg 5 false true")"
same "wrong key leaves the card" before-wrong.mfd card.mfd
check "empty" $'true\n0' "$(lumo "call Set6FPCardKey 1 2 3 4 5 6" "call EmptyMFCard true")"
same "emptied card" expected-empty.mfd card.mfd

# A sector whose access bytes do not check is locked: the write fails there.
cp blank.mfd damaged.mfd
printf '\x00\x00\x00' | dd of=damaged.mfd bs=1 seek=$((64 + 48 + 6)) conv=notrunc status=none
lay_card damaged.mfd
check "damaged access bits" $'true\n1' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"

# A faulty card that answers "done" without storing: the read-back finds it out, for a data
# block of the record and for a trailer of the key change (sector 1, whose key decides).
cp filled.mfd lossy.mfd
lay_card lossy.mfd --lose-block 5
check "block lost by the card" $'true\n1' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"
cp blank.mfd lossy.mfd
lay_card lossy.mfd --lose-block 7
check "trailer lost by the card" $'true\ntrue\n4' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call SetNew6FPCardKey 1 2 3 4 5 6" "call WriteTemplateToCard $reg 17 true true")"

# Taken off the reader in the middle of the write: never reported as written. The card goes
# after the card request, in the middle, and at the last command.
((commands > 8)) || { echo "FAIL: a whole write took only $commands commands"; exit 1; }
for after in 1 $((commands / 2)) $((commands - 1)); do
  cp filled.mfd torn.mfd
  lay_card torn.mfd --remove-after "$after"
  out=$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")
  check "card taken away after $after commands" $'true\n1' "$out"
  # Standard error says what happened, not the text of the last command that went well.
  if ! grep -q 'the card was taken off the reader' "$work/err" || grep -q 'successful' "$work/err"; then
    echo "FAIL: card taken away after $after commands: the reason told: $(cat "$work/err")"
    failures=$((failures + 1))
  fi
  # Cut off before its last command, the write cannot have reached the whole card (the last
  # command may be the read-back of a complete card: failed all the same, it was not proved).
  if ((after < commands - 1)) && cmp -s torn.mfd expected-filled.mfd; then
    echo "FAIL: card taken away after $after commands: the whole record is on the card"
    failures=$((failures + 1))
  fi
  # Laid back, the half-written card reads as an error, or (when only padding after the
  # template was lost) as the very template written: never as another or a damaged one.
  lay_card torn.mfd
  out=$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call ReadTemplateFromCard x 0 true")
  if [[ $(printf '%s\n' "$out" | sed -n 2p) == 0 ]]; then
    check "torn card (after $after) read as the template written" "$back" "$(printf '%s\n' "$out" | sed -n 's/^ARegTemplate=//p')"
  fi
done

# Taken away during the key-change pass (in its second sector, after the whole record).
cp blank.mfd torn.mfd
lay_card torn.mfd --remove-after $((commands + 10))
check "card taken away during the key change" $'true\ntrue\n4' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call SetNew6FPCardKey 1 2 3 4 5 6" "call WriteTemplateToCard $reg 17 true true")"
# Laid back, the same write finishes the card: sectors under the old key or the new one.
lay_card torn.mfd
check "key change done again" $'true\ntrue\n0' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call SetNew6FPCardKey 1 2 3 4 5 6" "call WriteTemplateToCard $reg 17 true true")"
same "key change done again" expected-keyed.mfd torn.mfd
# Emptying cut off (in the record or the key pass), then done again.
lay_card torn.mfd --remove-after 140
out=$(lumo "call Set6FPCardKey 1 2 3 4 5 6" "call EmptyMFCard true")
[[ $out == $'true\n1' || $out == $'true\n4' ]] || { echo "FAIL: emptying cut off: $out"; failures=$((failures + 1)); }
lay_card torn.mfd
check "emptying done again" $'true\n0' "$(lumo "call Set6FPCardKey 1 2 3 4 5 6" "call EmptyMFCard true")"
same "emptying done again" expected-empty.mfd torn.mfd

# No card, no such reader, pcscd stopped.
stop_card
sleep 0.5
check "no card" $'true\n3' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"
settings "CardModule=pcsc" "CardReader=No Such Reader"
check "no reader" $'true\n2' "$(lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true")"
stop_pcscd
pcsc
lumo "call Set6FPCardKey 0 0 0 0 0 0" "call WriteTemplateToCard $reg 17 false true" >/dev/null
grep -q '^error 0x.*pcscd is not running.*systemctl start pcscd' "$work/err" ||
  { echo "FAIL: pcscd stopped: $(cat "$work/err")"; failures=$((failures + 1)); }

"$bin/regsvr" -u "$bin/liblumo.so" >/dev/null
if ((failures > 0)); then
  echo "--- pcscd log"; tail -30 "$work/pcscd.log"; echo "--- card log"; tail -30 "$work/card.log"
  exit 1
fi
echo "PC/SC end to end: all checks passed"
