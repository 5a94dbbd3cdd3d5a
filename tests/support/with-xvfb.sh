#!/bin/sh
# Runs a command against a private Xvfb server (1920x1080, 24 bit) and stops
# the server afterwards. The display number is picked by Xvfb itself.
set -u
fifo=$(mktemp -u /tmp/slatewick-xvfb.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r num <"$fifo"
rm -f "$fifo"
export DISPLAY=":$num"
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
