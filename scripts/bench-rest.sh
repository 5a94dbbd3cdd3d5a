#!/bin/sh
# At rest: slatewick beside the reference program, 60 s each (or the first
# argument), with no board and with a bound board that sends nothing: CPU
# time and context switches (wake-ups) per second, resident and private dirty
# memory; then each program's CPU by thread, and the driver's largest
# resident mappings (stderr). Further arguments go to slatewick-latency, e.g.
#   ./scripts/bench-rest.sh 20 --rounds 5
# (the bound silent board 5 times for each program, compared round by round).
# Runs through bench-latency.sh (its build and its private X server).
set -eu
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
exec "$(dirname "$0")/bench-latency.sh" --rest "$SECONDS_EACH" --maps "$@"
