#!/bin/sh
# Installs what is needed, builds, and runs the driver from the build tree
# (its home is a scratch copy of Config/). Without DISPLAY it starts Xvfb.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
home=${SLATEWICK_HOME:-$(mktemp -d /tmp/slatewick-demo.XXXXXX)}
mkdir -p "$home/Config"
[ -f "$home/Config/config.xml" ] || cp Config/config.xml "$home/Config/"
[ -d build/LANG ] && cp -r build/LANG "$home/" 2>/dev/null || true
export SLATEWICK_HOME="$home"
echo "driver home: $home"
if [ -z "${DISPLAY:-}" ]; then
  exec tests/support/with-xvfb.sh build/Source/PlexaSer/slatewick
fi
exec build/Source/PlexaSer/slatewick
