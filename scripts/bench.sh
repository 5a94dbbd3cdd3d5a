#!/bin/sh
# Installs what is needed, builds the benchmarks (release build in
# build-bench/, or $BUILD_DIR) and runs them all; the ones that talk to an X
# server (pointer, boards) under a private Xvfb when DISPLAY is unset.
# Arguments go to every benchmark (e.g. --benchmark_repetitions=5).
set -eu
cd "$(dirname "$0")/.."
[ -n "${SLATEWICK_SKIP_DEPS:-}" ] || ./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-bench}
if [ "$BUILD_DIR" = build-bench ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DSLATEWICK_BENCHMARKS=ON >/dev/null
fi
targets=$(cd benchmarks && ls bench_*.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j "$(nproc)" --target $targets
status=0
for b in $targets; do
  echo "== $b"
  case "$b" in
    bench_pointer|bench_boards)
      if [ -z "${DISPLAY:-}" ]; then
        tests/support/with-netns.sh tests/support/with-xvfb.sh "$BUILD_DIR/benchmarks/$b" "$@" || status=1
      else
        "$BUILD_DIR/benchmarks/$b" "$@" || status=1
      fi ;;
    *) "$BUILD_DIR/benchmarks/$b" "$@" || status=1 ;;
  esac
done
exit $status
