#!/bin/sh
# Builds the fuzz targets (fuzz/, clang with libFuzzer, address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs each, one after
# another, for SECONDS seconds (default 60) from its seed corpus in
# fuzz/corpus/<target>/ under a private X server. New inputs the fuzzer finds
# go to build-fuzz/corpus/<target>/, findings to build-fuzz/findings/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
BUILD=build-fuzz
# Absolute paths: the targets work inside a private driver home of their own.
ROOT=$(pwd)
cmake -S . -B "$BUILD" -DSLATEWICK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DBUILD_TESTING=OFF -DSLATEWICK_BENCHMARKS=OFF >/dev/null
TARGETS=${*:-"fuzz_devices_conf fuzz_config_xml fuzz_status_datagram fuzz_conversion fuzz_boards fuzz_camera"}
# shellcheck disable=SC2086
nice -n 5 cmake --build "$BUILD" -j "$(nproc)" --target $TARGETS
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$BUILD/findings"
status=0
for t in $TARGETS; do
  mkdir -p "$BUILD/corpus/$t"
  echo "== $t: ${SECONDS_EACH}s"
  if ! tests/support/with-xvfb.sh "$ROOT/$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" \
      -max_len=4096 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$ROOT/$BUILD/findings/$t-" \
      "$ROOT/$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$BUILD/$t.out" 2>"$BUILD/$t.log"; then
    echo "$t: FINDING, see $BUILD/$t.log and $BUILD/findings/"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ +DONE" "$BUILD/$t.log" || true
done
exit $status
