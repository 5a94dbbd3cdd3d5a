#!/bin/sh
# Installs what is needed, builds, and runs the driver from the build tree
# (its home is a scratch copy of Config/), under Xvfb when DISPLAY is unset.
#
# With a supported board on the USB bus the driver binds it and runs until
# stopped (Ctrl-C). Without one (or with --virtual) a virtual Zorvik board is
# plugged in and plays tools/virtual-board/demo.script: a tap, a square drawn
# with one finger, a long press giving a right click, unplug and plug again.
# The companion stand-in prints what the driver tells the companion software,
# and the X pointer's position is printed as it moves.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
home=${SLATEWICK_HOME:-$(mktemp -d /tmp/slatewick-demo.XXXXXX)}
mkdir -p "$home/Config"
[ -f "$home/Config/config.xml" ] || cp Config/config.xml "$home/Config/"
# Boards added by the user (Config/devices.conf) go with the driver.
[ -f Config/devices.conf ] && [ ! -f "$home/Config/devices.conf" ] &&
  cp Config/devices.conf "$home/Config/"
[ -d build/LANG ] && cp -r build/LANG "$home/" 2>/dev/null || true
# The calibration program and the notice, run by the driver from its home.
for p in Orient_Run NotTouch_Run; do
  if [ -x "build/Source/$p/$p" ]; then ln -sf "$PWD/build/Source/$p/$p" "$home/$p"; fi
done
export SLATEWICK_HOME="$home"
echo "driver home: $home"

# The vendor:product ids the driver would bind: the built-in table's, and
# those of the lines of devices.conf (hexadecimal, "0x" allowed).
known_ids() {
  echo 1477:1224 1477:1225 1314:11aa 1314:11ab
  conf="$home/Config/devices.conf"
  [ -r "$conf" ] || return 0
  sed 's/#.*//' "$conf" | while read -r vendor product _; do
    [ -n "${product:-}" ] || continue
    v=${vendor#0x} p=${product#0x}
    case "$v:$p" in
      *[!0-9a-fA-F:]* | :* | *:) continue ;;
    esac
    printf '%04x:%04x\n' "0x$v" "0x$p" 2>/dev/null || true
  done
}

# A supported board on the USB bus?
board_present() {
  ids=$(known_ids | tr 'A-F' 'a-f')
  for d in /sys/bus/usb/devices/*; do
    [ -f "$d/idVendor" ] || continue
    id="$(cat "$d/idVendor"):$(cat "$d/idProduct")"
    for k in $ids; do
      [ "$id" = "$k" ] && return 0
    done
  done
  return 1
}

if [ "${1:-}" != "--virtual" ] && board_present; then
  run="build/Source/PlexaSer/slatewick"
else
  echo "no board on the USB bus: playing a virtual Zorvik board (tools/virtual-board/demo.script)"
  run="scripts/demo-virtual.sh"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec tests/support/with-xvfb.sh $run
fi
exec $run
