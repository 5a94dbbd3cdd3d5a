#!/bin/sh
# Start-up: from launching slatewick to the board that is present at start
# being served (the companion told "SendConnectToSoft: 1"), and to its first
# read pending, over 10 starts (or the first argument); the reference
# program's time to its first read beside it. Runs through
# bench-latency.sh (its build and its private X server).
set -eu
exec "$(dirname "$0")/bench-latency.sh" --start "${1:-10}"
