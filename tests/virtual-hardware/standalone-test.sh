#!/bin/sh
# The standalone program presents a Zorvik board to a separately started
# process, plays a tap to it and logs the start command the process wrote.
set -u
tool=$1
probe=$2
dir=$(mktemp -d)
printf 'plug zorvik quiet\nstart\nexpect-output 3000\ndown 0x1234 100\nwait 50\nup\nwait 300\n' >"$dir/s.txt"
"$tool" --script "$dir/s.txt" -- "$probe" >"$dir/out.txt" 2>&1
rc=$?
cat "$dir/out.txt"
fail=0
[ $rc -eq 0 ] || fail=1
grep -q "out zorvik: 020101000000" "$dir/out.txt" || fail=1
grep -q "probe read 64: 01 07 34 12" "$dir/out.txt" || fail=1
grep -q "probe read 64: 01 00 34 12" "$dir/out.txt" || fail=1
rm -rf "$dir"
exit $fail
