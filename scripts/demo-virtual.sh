#!/bin/sh
# The virtual-board half of the demo (scripts/demo.sh runs it with DISPLAY and
# SLATEWICK_HOME set): the companion stand-in listens for the driver's status
# datagrams, the X pointer is watched, and the driver runs on a virtual
# Zorvik board playing the demo script. BUILD_DIR names the build tree.
#
# At the end it draws the pointer's path as the X server received it into
# DEMO_OUT/pointer-path.png (DEMO_OUT defaults to BUILD_DIR/demo) and prints
# a summary of what the companion stand-in received, also kept as
# DEMO_OUT/companion-summary.txt. Every process it started is ended.
set -u
cd "$(dirname "$0")/.."
b=${BUILD_DIR:-build}
out=${DEMO_OUT:-$b/demo}
mkdir -p "$out"
trace=$out/pointer-trace.txt
companion_log=$out/companion.log
fifo=$(mktemp -u /tmp/slatewick-demo-fifo.XXXXXX)
mkfifo "$fifo"
companion="" watch="" tee_pid=""
stop_all() {
  for p in $watch $companion; do kill "$p" 2>/dev/null; done
  for p in $watch $companion; do wait "$p" 2>/dev/null; done
  # tee has the companion's last lines by now; it must not wait on a fifo
  # that no writer will open.
  sleep 0.2
  [ -z "$tee_pid" ] || { kill "$tee_pid" 2>/dev/null; wait "$tee_pid" 2>/dev/null; }
  rm -f "$fifo"
}
trap 'stop_all; exit 130' INT TERM

# The companion's lines go to the console and to its log.
tee "$companion_log" <"$fifo" &
tee_pid=$!
"$b/tools/companion/slatewick-companion" "udp-listen" "wait DisConnect 120" "wait Connect 60" \
  "sleep 1500" >"$fifo" 2>&1 &
companion=$!
"$b/tools/pointer-watch/slatewick-pointer-watch" --trace "$trace" &
watch=$!
"$b/tools/virtual-board/slatewick-virtual-board" --script tools/virtual-board/demo.script \
  -- "$b/Source/PlexaSer/slatewick"
rc=$?
sleep 0.3 # the last pointer events reach the watch
stop_all
trap - INT TERM

echo
"$b/tools/path-picture/slatewick-path-picture" "$trace" "$out/pointer-path.png" || rc=1
{
  echo "What the companion stand-in received (status datagrams, in order of first arrival):"
  grep '^udp: ' "$companion_log" | sed 's/^udp: //' |
    awk '{ if (!($0 in n)) order[++k] = $0; n[$0]++ }
         END { for (i = 1; i <= k; i++) printf "  %3d x %s\n", n[order[i]], order[i] }'
  echo "IPC lines (advises, connections):"
  grep -v -e '^udp: ' -e '^$' "$companion_log" | sed 's/^/  /' | head -n 12
} >"$out/companion-summary.txt"
cat "$out/companion-summary.txt"
echo "pointer path: $out/pointer-path.png"
exit $rc
