#!/bin/sh
# Plays the demo against a scratch driver home and checks that the board was
# bound, drove the pointer (a tap, a long press's right click), was announced
# to the companion stand-in on both plugs and on the unplug, and that the
# script ran through.
set -u
src=$1
export BUILD_DIR=$2
home=$(mktemp -d)
mkdir -p "$home/Config"
cp "$src/Config/config.xml" "$home/Config/"
export SLATEWICK_HOME="$home"
out="$home/demo.out"
"$src/scripts/demo-virtual.sh" >"$out" 2>&1
rc=$?
fail=0
[ $rc -eq 0 ] || { echo "demo exited with $rc"; fail=1; }
for want in "script done" "**ZQLog**CreateWorkThread>>22" \
    "udp: #ZQ@Connect@StyleZorvik" "udp: #ZQ@IsStart" "udp: #ZQ@DisConnect@StyleZorvik" \
    "pointer: button 1 pressed" "pointer: button 3 pressed" "pointer: button 3 released"; do
  grep -qF "$want" "$out" || { echo "missing: $want"; fail=1; }
done
[ "$(grep -cF '**ZQLog**CreateWorkThread>>22' "$out")" -eq 2 ] || { echo "the board was not bound twice"; fail=1; }
[ "$(grep -cF 'udp: #ZQ@Connect@StyleZorvik' "$out")" -ge 2 ] || { echo "the second plug was not announced"; fail=1; }
[ $fail -eq 0 ] || tail -n 60 "$out"
rm -rf "$home"
exit $fail
