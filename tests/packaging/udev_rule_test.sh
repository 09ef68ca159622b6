#!/usr/bin/env bash
# The scanners' udev rule made from libfprint's device list: image drivers' devices get
# uaccess, match-on-chip drivers and the known unsupported devices do not, an unknown driver is
# left out with a warning, a list without image devices is refused; and the list of the
# libfprint package on this machine, when there is one.
#
#   udev_rule_test.sh SCRIPT
set -uo pipefail

script=${1:?ScannerUdevRule.cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
rules() { grep -v '^#' "$1" | grep -v '^$' || true; }

cat > "$work/list.hwdb" <<'HWDB'
# SPDX-License-Identifier: LGPL-2.1-or-later

# Supported by libfprint driver aes1610
usb:v08FFp1600*
 ID_AUTOSUSPEND=1
 ID_PERSIST=0

# Supported by libfprint driver synaptics
usb:v06CBp00BD*
 ID_AUTOSUSPEND=1

# Supported by libfprint driver uru4000
usb:v045Ep00BC*
usb:v05BAp000A*
 ID_AUTOSUSPEND=1

# Supported by libfprint driver brandnew
usb:v1234p5678*

# Known unsupported devices
usb:v04E8p730B*
 ID_AUTOSUSPEND=1
HWDB
cmake -DHWDB="$work/list.hwdb" -DOUT="$work/list.rules" -P "$script" >"$work/log" 2>&1 ||
  fail "the rule was not made: $(cat "$work/log")"
expected='SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="08ff", ATTR{idProduct}=="1600", TAG+="uaccess"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="045e", ATTR{idProduct}=="00bc", TAG+="uaccess"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="05ba", ATTR{idProduct}=="000a", TAG+="uaccess"'
[[ $(rules "$work/list.rules") == "$expected" ]] || fail "rules: $(cat "$work/list.rules")"
grep -q "driver brandnew is neither" "$work/log" || fail "no warning about the unknown driver"

# A list without a single image device is an error, not an empty rule.
printf '# Supported by libfprint driver synaptics\nusb:v06CBp00BD*\n' > "$work/moc.hwdb"
if cmake -DHWDB="$work/moc.hwdb" -DOUT="$work/moc.rules" -P "$script" >/dev/null 2>&1; then
  fail "a list without image devices was accepted"
fi
[[ ! -e $work/moc.rules ]] || fail "a rule was written for a list without image devices"

# The package's own list.
for hwdb in /usr/lib/udev/hwdb.d/60-autosuspend-libfprint-2.hwdb /lib/udev/hwdb.d/60-autosuspend-libfprint-2.hwdb; do
  [[ -f $hwdb ]] || continue
  cmake -DHWDB="$hwdb" -DOUT="$work/real.rules" -P "$script" >/dev/null 2>&1 ||
    fail "the rule of $hwdb was not made"
  grep -q 'ATTR{idVendor}=="08ff", ATTR{idProduct}=="1600"' "$work/real.rules" ||
    fail "an aes1610 scanner is missing from the rule of $hwdb"
  ! grep -q 'ATTR{idVendor}=="06cb"' "$work/real.rules" ||
    fail "a match-on-chip scanner is in the rule of $hwdb"
  break
done

if ((failures > 0)); then exit 1; fi
echo "udev rule: all checks passed"
