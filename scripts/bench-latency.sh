#!/bin/sh
# End to end: the real slatewick beside the reference program
# (tools/latency/reference) on one virtual Zorvik board and one private Xvfb,
# at 200 and 1000 reports a second; prints median and 99th percentile from a
# report's completion at the board to its X motion, reports without a motion
# of their own, CPU per report, and the ratios. Built in build/ (or
# $BUILD_DIR), configured first when it is not yet. Arguments go to
# slatewick-latency, e.g.
#   ./scripts/bench-latency.sh --reports 2000 --runs 3 --rates 200,1000
set -eu
cd "$(dirname "$0")/.."
[ -n "${SLATEWICK_SKIP_DEPS:-}" ] || ./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target slatewick-latency >/dev/null
echo "load: $(uptime)"
exec tests/support/with-netns.sh tests/support/with-xvfb.sh tests/app/with-private-tmp.sh \
  "$PWD/$BUILD_DIR/tools/latency/slatewick-latency" "$@"
