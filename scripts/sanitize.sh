#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs it, then the threaded tests under ThreadSanitizer
# (build-tsan/).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp
BUILD_DIR=build-asan ./scripts/build.sh -DSLATEWICK_SANITIZE=address -DSLATEWICK_BENCHMARKS=OFF
(cd build-asan && ctest --output-on-failure -j "$(nproc)" --timeout 900)
export TSAN_OPTIONS="suppressions=$(pwd)/tests/support/tsan.supp halt_on_error=1"
BUILD_DIR=build-tsan ./scripts/build.sh -DSLATEWICK_SANITIZE=thread -DSLATEWICK_BENCHMARKS=OFF
(cd build-tsan && ctest --output-on-failure -j "$(nproc)" --timeout 900 -L threads)
