#!/bin/sh
# Plays the demo against a scratch driver home and checks that the board was
# bound, drove the pointer (a tap, a long press's right click), was announced
# to the companion stand-in on both plugs and on the unplug, that the script
# ran through, that the picture of the pointer's path matches the script
# (demo_picture_check) and the summary what the stand-in received, and that
# no process of the demo outlives it.
#   demo-test.sh SOURCE_DIR BUILD_DIR PICTURE_CHECK
set -u
src=$1
export BUILD_DIR=$2
check=$3
home=$(mktemp -d)
mkdir -p "$home/Config"
cp "$src/Config/config.xml" "$home/Config/"
export SLATEWICK_HOME="$home"
export DEMO_OUT="$home/out"
out="$home/demo.out"
start=$(date +%s)
"$src/scripts/demo-virtual.sh" >"$out" 2>&1
rc=$?
took=$(( $(date +%s) - start ))
fail=0
[ $rc -eq 0 ] || { echo "demo exited with $rc"; fail=1; }
[ $took -le 110 ] || { echo "the demo took $took s"; fail=1; }
for want in "script done" "**ZQLog**CreateWorkThread>>22" \
    "udp: #ZQ@Connect@StyleZorvik" "udp: #ZQ@IsStart" "udp: #ZQ@DisConnect@StyleZorvik" \
    "pointer: button 1 pressed" "pointer: button 3 pressed" "pointer: button 3 released" \
    "picture: $DEMO_OUT/pointer-path.png (1920x1080)"; do
  grep -qF "$want" "$out" || { echo "missing: $want"; fail=1; }
done
[ "$(grep -cF '**ZQLog**CreateWorkThread>>22' "$out")" -eq 2 ] || { echo "the board was not bound twice"; fail=1; }
[ "$(grep -cF 'udp: #ZQ@Connect@StyleZorvik' "$out")" -ge 2 ] || { echo "the second plug was not announced"; fail=1; }

# Every process the demo started has ended (they ran with this build's paths).
sleep 0.5
# A process counts when one of its words is one of this build's programs
# (the test's own command line names the source folder, which may be called
# slatewick too).
left=$(ps -eo pid=,args= | awk -v b="$BUILD_DIR/" '{
  for (i = 2; i <= NF; i++)
    if (index($i, b) == 1 && $i ~ /\/slatewick(-companion|-pointer-watch|-virtual-board)?$/) { print; next }
}')
[ -z "$left" ] || { echo "still running after the demo: $left"; fail=1; }

# The summary: each message the stand-in received, counted, first-come order.
summary=$DEMO_OUT/companion-summary.txt
expected=$(grep '^udp: ' "$DEMO_OUT/companion.log" | sed 's/^udp: //' |
  awk '{ if (!($0 in n)) o[++k] = $0; n[$0]++ } END { for (i = 1; i <= k; i++) print n[o[i]] " x " o[i] }')
got=$(sed -n '/^What the companion/,/^IPC lines/p' "$summary" | sed -e '1d' -e '$d' -e 's/^ *//')
[ -n "$got" ] && [ "$got" = "$expected" ] || { echo "summary: $got
--- the stand-in received: $expected"; fail=1; }
first=$(echo "$got" | head -n 1)
[ "$first" = "2 x #ZQ@Connect@StyleZorvik" ] || { echo "summary starts with: $first"; fail=1; }
echo "$got" | grep -qx '2 x #ZQ@IsStart' || { echo "summary lacks 2 x IsStart"; fail=1; }
echo "$got" | grep -q '^[1-9][0-9]* x #ZQ@DisConnect@StyleZorvik$' || { echo "summary lacks DisConnect"; fail=1; }
grep -qF "$(cat "$summary" | head -n 1)" "$out" || { echo "the summary was not printed"; fail=1; }

# On an X server of its own: the demo's server resets when its last client
# goes, and a connection made during that reset can wait forever.
DEMO_PICTURE=$DEMO_OUT/pointer-path.png DEMO_SCRIPT=$src/tools/virtual-board/demo.script \
  SLATEWICK_SOURCE_DIR=$src SLATEWICK_BINARY_DIR=$BUILD_DIR "$src/tests/support/with-xvfb.sh" "$check" || fail=1

[ $fail -eq 0 ] || tail -n 60 "$out"
rm -rf "$home"
exit $fail
