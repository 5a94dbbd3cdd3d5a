#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite; then builds
# the benchmarks and runs each for a few iterations (scripts/bench-smoke.sh).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
./scripts/bench-smoke.sh
