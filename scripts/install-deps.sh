#!/bin/sh
# Installs every Debian 12 package the driver's build, its tests and the demo need.
# Safe to run again; works as root or through sudo.
set -eu
PKGS="
build-essential cmake pkg-config gettext
libwxgtk3.2-dev libtinyxml2-dev
libhidapi-dev libusb-1.0-0-dev libudev-dev
libx11-dev libxtst-dev libxi-dev libxrandr-dev x11-utils x11-xserver-utils xvfb xauth
umockdev libumockdev-dev libglib2.0-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev libopencv-dev
iproute2 util-linux procps
locales
libpng-dev dpkg-dev fakeroot lintian
clang-14 libclang-rt-14-dev
"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
