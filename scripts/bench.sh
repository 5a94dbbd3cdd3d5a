#!/bin/sh
# Installs what is needed, builds the benchmarks (release build in
# build-bench/) and runs them all; the pointer benchmark under Xvfb when
# DISPLAY is unset.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=build-bench BUILD_TYPE=Release ./scripts/build.sh -DSLATEWICK_BENCHMARKS=ON -DBUILD_TESTING=OFF
for b in build-bench/benchmarks/bench_*; do
  echo "== $(basename "$b")"
  case "$b" in
    *bench_pointer) if [ -z "${DISPLAY:-}" ]; then tests/support/with-xvfb.sh "$b"; else "$b"; fi ;;
    *) "$b" ;;
  esac
done
