#!/bin/sh
# Builds the fuzz targets (fuzz/, clang with libFuzzer, address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs each for SECONDS
# seconds (default 60) from its seed corpus in fuzz/corpus/<target>/ under a
# private X server. New inputs the fuzzer finds go to
# build-fuzz/corpus/<target>/, findings to build-fuzz/findings/, each run's
# log to build-fuzz/<target>.log.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# FUZZ_JOBS=N runs N targets at once (default 1: one after another).
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
JOBS=${FUZZ_JOBS:-1}
BUILD=build-fuzz
# Absolute paths: the targets work inside a private driver home of their own.
ROOT=$(pwd)
cmake -S . -B "$BUILD" -DSLATEWICK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DBUILD_TESTING=OFF -DSLATEWICK_BENCHMARKS=OFF >/dev/null
TARGETS=${*:-"fuzz_devices_conf fuzz_config_xml fuzz_status_datagram fuzz_conversion fuzz_boards \
fuzz_camera fuzz_ipc fuzz_serial fuzz_ludo_handshake"}
# shellcheck disable=SC2086
nice -n 5 cmake --build "$BUILD" -j "$(nproc)" --target $TARGETS
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$BUILD/findings"

# Runs one target; its result goes to $BUILD/<target>.status.
run_one() {
  t=$1
  mkdir -p "$BUILD/corpus/$t"
  if tests/support/with-xvfb.sh "$ROOT/$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" \
      -max_len=4096 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$ROOT/$BUILD/findings/$t-" \
      "$ROOT/$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$BUILD/$t.out" 2>"$BUILD/$t.log"; then
    echo ok >"$BUILD/$t.status"
  else
    echo finding >"$BUILD/$t.status"
  fi
}

report() {
  t=$1
  echo "== $t: ${SECONDS_EACH}s"
  if [ "$(cat "$BUILD/$t.status")" != ok ]; then
    echo "$t: FINDING, see $BUILD/$t.log and $BUILD/findings/"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ +DONE" "$BUILD/$t.log" || true
}

status=0
running=""
count=0
for t in $TARGETS; do
  run_one "$t" &
  running="$running $t"
  count=$((count + 1))
  if [ "$count" -ge "$JOBS" ]; then
    wait
    for r in $running; do report "$r"; done
    running=""
    count=0
  fi
done
wait
for r in $running; do report "$r"; done
exit $status
