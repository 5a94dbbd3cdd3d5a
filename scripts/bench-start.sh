#!/bin/sh
# Start-up: from launching slatewick to the board that is present at start
# being served (the companion told "SendConnectToSoft: 1"), and to its first
# read pending, over 10 starts (or the first argument); the reference
# program's time to its first read beside it. Built in build/ (or
# $BUILD_DIR), configured first when it is not yet.
set -eu
cd "$(dirname "$0")/.."
[ -n "${SLATEWICK_SKIP_DEPS:-}" ] || ./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target slatewick-latency >/dev/null
echo "load: $(uptime)"
exec tests/support/with-netns.sh tests/support/with-xvfb.sh tests/app/with-private-tmp.sh \
  "$PWD/$BUILD_DIR/tools/latency/slatewick-latency" --start "${1:-10}"
