#!/bin/sh
# At rest: slatewick beside the reference program, 60 s each (or the first
# argument), with no board and with a bound board that sends nothing: CPU
# time and context switches (wake-ups) per second, resident and private dirty
# memory; then each program's CPU by thread, and the driver's largest
# resident mappings (stderr). Further arguments go to slatewick-latency, e.g.
#   ./scripts/bench-rest.sh 20 --rounds 5
# (the bound silent board 5 times for each program, compared round by round).
# Built in build/ (or $BUILD_DIR), configured first when it is not yet.
set -eu
cd "$(dirname "$0")/.."
[ -n "${SLATEWICK_SKIP_DEPS:-}" ] || ./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target slatewick-latency >/dev/null
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
echo "load: $(uptime)"
exec tests/support/with-netns.sh tests/support/with-xvfb.sh tests/app/with-private-tmp.sh \
  "$PWD/$BUILD_DIR/tools/latency/slatewick-latency" --rest "$SECONDS_EACH" --maps "$@"
