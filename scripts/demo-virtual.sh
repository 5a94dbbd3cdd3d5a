#!/bin/sh
# The virtual-board half of the demo (scripts/demo.sh runs it with DISPLAY and
# SLATEWICK_HOME set): the companion stand-in listens for the driver's status
# datagrams, the X pointer is watched, and the driver runs on a virtual
# Zorvik board playing the demo script. BUILD_DIR names the build tree.
set -u
cd "$(dirname "$0")/.."
b=${BUILD_DIR:-build}
"$b/tools/companion/slatewick-companion" "udp-listen" "wait DisConnect 120" "wait Connect 60" \
  "sleep 1500" &
companion=$!
"$b/tools/pointer-watch/slatewick-pointer-watch" &
watch=$!
"$b/tools/virtual-board/slatewick-virtual-board" --script tools/virtual-board/demo.script \
  -- "$b/Source/PlexaSer/slatewick"
rc=$?
kill "$watch" "$companion" 2>/dev/null
wait 2>/dev/null
exit $rc
