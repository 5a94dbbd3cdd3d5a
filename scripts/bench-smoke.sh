#!/bin/sh
# For CI: builds every benchmark in the test build ($BUILD_DIR, build/ by
# default, already configured) and runs each for a few iterations only, so
# a benchmark that no longer builds, crashes or reports an error fails the
# run. Its output is shown only then (the figures of so short a run mean
# nothing).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
log=$(mktemp /tmp/slatewick-bench-smoke.XXXXXX)
status=0
SLATEWICK_SKIP_DEPS=1 BUILD_DIR="$BUILD_DIR" ./scripts/bench.sh --benchmark_min_time=0.0001 --benchmark_color=false >"$log" 2>&1 || status=1
if grep -q "ERROR OCCURRED" "$log"; then
  status=1
fi
if [ $status -ne 0 ]; then
  cat "$log"
  echo "bench-smoke: a benchmark failed"
else
  echo "bench-smoke: $(grep -c '^BM_' "$log") benchmarks ran"
fi
rm -f "$log"
exit $status
