# A private pcscd with vpcdcard as its card, for scripts (sourced; bash). The daemon runs in a
# private mount namespace with its own /run/pcscd, so it neither sees nor disturbs a pcscd of
# the machine, and its only reader is vpcd (the virtual reader driver) on a free local port.
#
#   source .../private_pcscd.sh
#   pcsc_find || exit 77           # sets $pcscd and $vpcd; says what is not installed
#   pcsc_isolate "$0" "$@"         # runs the script again in its own mount namespace (once)
#   pcsc_workspace                 # a temporary $work, cleaned with card and daemon on exit,
#                                  # then pcsc_setup "$work": private /run/pcscd; $port,
#                                  # $reader, "$work/conf"
#   blank_card FILE [LABEL]        # a factory-fresh MIFARE Classic 1K dump
#   start_pcscd; lay_card FILE [vpcdcard options...]; stop_card; stop_pcscd
#
# lay_card needs $bin (the folder holding vpcdcard) and returns once pcscd has seen the card
# (on the reader "$reader 00 00", or with card_port=$((port + 1)) on vpcd's second reader);
# logs go to "$work/pcscd.log" and "$work/card.log". Call stop_card and stop_pcscd on exit.

pcscd_pid=
card_pid=

pcsc_find() {
  pcscd=$(PATH=$PATH:/usr/sbin:/sbin command -v pcscd || true)
  if [[ -z $pcscd ]]; then
    echo "SKIP: pcscd is not installed (Debian: apt-get install pcscd)"
    return 1
  fi
  vpcd=
  local dir candidate
  for dir in /usr/lib/pcsc/drivers /usr/lib/*/pcsc/drivers /usr/local/lib/pcsc/drivers; do
    for candidate in "$dir"/serial/libifdvpcd.so*; do
      [[ -e $candidate ]] && vpcd=$candidate && return 0
    done
  done
  echo "SKIP: the vpcd reader driver is not installed (Debian: apt-get install vsmartcard-vpcd)"
  return 1
}

# A mount namespace of our own; without root, a user namespace maps us to root inside it.
pcsc_isolate() {
  [[ -n ${LUMO_PCSC_PRIVATE:-} ]] && return 0
  export LUMO_PCSC_PRIVATE=1
  if ((EUID == 0)); then
    exec unshare --mount --propagation private bash "$@"
  fi
  exec unshare --user --map-root-user --mount --propagation private bash "$@"
}

# A temporary folder for the daemon's configuration, logs and cards; the card, the daemon and
# the folder go when the script exits.
pcsc_workspace() {
  work=$(mktemp -d)
  trap 'stop_card; stop_pcscd; rm -rf "$work"' EXIT
  pcsc_setup "$work"
}

# blank_card FILE [LABEL]: a card as it leaves the factory (serial 5A31C007, every key FF..FF,
# transport access bits), with LABEL (8 characters, default LUMOTEST) in its manufacturer block.
blank_card() {
  python3 - "$1" "${2:-LUMOTEST}" <<'PY'
import sys
card = bytearray(1024)
label = sys.argv[2].encode()[:8].ljust(8, b" ")
card[0:16] = bytes([0x5A, 0x31, 0xC0, 0x07, 0x5A ^ 0x31 ^ 0xC0 ^ 0x07, 0x08, 0x04, 0x00]) + label
for s in range(16):
    card[s * 64 + 48: s * 64 + 64] = b"\xff" * 6 + bytes([0xFF, 0x07, 0x80, 0x69]) + b"\xff" * 6
open(sys.argv[1], "wb").write(card)
PY
}

pcsc_setup() {
  work=$1
  if [[ -d /run/pcscd ]] || mkdir -p /run/pcscd 2>/dev/null; then
    mount -t tmpfs -o mode=0755 lumo-pcscd /run/pcscd || { echo "FAIL: cannot mount over /run/pcscd"; exit 1; }
  else
    mount -t tmpfs -o mode=0755 lumo-run /run && mkdir /run/pcscd ||
      { echo "FAIL: cannot make a private /run/pcscd"; exit 1; }
  fi
  # Two free ports in a row: vpcd listens on the one named and on the next (its second slot).
  port=$(python3 - <<'PY'
import random, socket
for _ in range(200):
    port = random.randint(20000, 60000)
    try:
        for p in (port, port + 1):
            s = socket.socket()
            s.bind(("127.0.0.1", p))
            s.close()
        print(port)
        break
    except OSError:
        pass
PY
)
  [[ -n $port ]] || { echo "FAIL: no free port"; exit 1; }
  reader="Lumo Test PCD"
  mkdir -p "$work/conf"
  printf 'FRIENDLYNAME "%s"\nDEVICENAME /dev/null:%s\nLIBPATH %s\nCHANNELID %s\n' \
    "$reader" "$port" "$vpcd" "$port" > "$work/conf/vpcd"
}

start_pcscd() {
  rm -f /run/pcscd/pcscd.comm
  "$pcscd" --foreground -c "$work/conf" >> "$work/pcscd.log" 2>&1 &
  pcscd_pid=$!
  for _ in $(seq 100); do
    [[ -S /run/pcscd/pcscd.comm ]] && return 0
    sleep 0.1
  done
  echo "FAIL: pcscd did not start:"; cat "$work/pcscd.log"; exit 1
}

stop_pcscd() {
  if [[ -n $pcscd_pid ]]; then
    kill "$pcscd_pid" 2>/dev/null
    wait "$pcscd_pid" 2>/dev/null
  fi
  pcscd_pid=
}

# lay_card FILE [vpcdcard options...]: the card on the reader, once pcscd has seen it.
lay_card() {
  stop_card
  rm -f "$work/ready"
  "$bin/vpcdcard" --card "$1" --port "${card_port:-$port}" --ready "$work/ready" "${@:2}" >> "$work/card.log" 2>&1 &
  card_pid=$!
  for _ in $(seq 100); do
    if [[ -e $work/ready ]]; then
      sleep 0.3  # pcscd marks the card present once it holds the ATR
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: vpcd never took the card:"; cat "$work/card.log" "$work/pcscd.log"; exit 1
}

stop_card() {
  if [[ -n $card_pid ]]; then
    kill "$card_pid" 2>/dev/null
    wait "$card_pid" 2>/dev/null
  fi
  card_pid=
}
