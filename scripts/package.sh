#!/bin/sh
# Installs what is needed, builds the driver (build-deb/, no tests) and makes
# its Debian package, then runs lintian on it. The package's path is printed
# last; install it with: sudo apt install ./build-deb/slatewick_*.deb
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=build-deb ./scripts/build.sh -DBUILD_TESTING=OFF -DSLATEWICK_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr
(cd build-deb && cpack -G DEB >/dev/null)
deb=$(ls build-deb/slatewick_*.deb | tail -n 1)
lintian "$deb" || true
echo "$deb"
