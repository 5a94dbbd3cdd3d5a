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
[ -d build/LANG ] && cp -r build/LANG "$home/" 2>/dev/null || true
# The calibration program and the notice, run by the driver from its home.
for p in Orient_Run NotTouch_Run; do
  if [ -x "build/Source/$p/$p" ]; then ln -sf "$PWD/build/Source/$p/$p" "$home/$p"; fi
done
export SLATEWICK_HOME="$home"
echo "driver home: $home"

# A supported board (vendor:product of the device table) on the USB bus?
board_present() {
  for d in /sys/bus/usb/devices/*; do
    [ -f "$d/idVendor" ] || continue
    case "$(cat "$d/idVendor"):$(cat "$d/idProduct")" in
      1477:1224|1477:1225|1314:11aa|1314:11ab) return 0 ;;
    esac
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
