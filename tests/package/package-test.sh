#!/bin/sh
# Builds the package from the build tree and checks it.
#   package-test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
work=$(mktemp -d /tmp/slatewick-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0 skipped=0
bad() { echo "FAIL: $*"; fail=1; }
skip() { echo "SKIP: $*"; skipped=1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; bad "cpack"; exit 1; }
deb=$(ls "$work"/out/slatewick_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { bad "no package made"; exit 1; }
echo "== $(basename "$deb")"

echo "== contents"
dpkg-deb -c "$deb" | tee "$work/contents" | awk '{ print $1, $6, $7, $8 }'
for p in ./usr/bin/slatewick ./usr/sbin/slatewick-udev-rules ./usr/lib/slatewick/slatewick-settings-setup \
    ./usr/share/Slatewick/Zorvik/Config/config.xml.default ./usr/share/Slatewick/Zorvik/Config/devices.conf.example \
    ./usr/share/Slatewick/Zorvik/LANG/en_US/Slatewick.mo ./etc/slatewick/devices.conf \
    ./etc/xdg/autostart/slatewick.desktop ./usr/share/man/man1/slatewick.1.gz \
    ./usr/share/doc/slatewick/copyright ./usr/share/doc/slatewick/changelog.Debian.gz; do
  grep -q " $p\$" "$work/contents" || bad "$p is not in the package"
done
grep -q ' ./usr/share/Slatewick/Zorvik/Config/config.xml -> /var/lib/slatewick/config.xml$' "$work/contents" ||
  bad "Config/config.xml is not a link into /var/lib/slatewick"
grep -q 'udev/rules.d/60-slatewick.rules$' "$work/contents" || bad "no udev rules in the package"
# The live settings are made by postinst: were they in the package, an
# upgrade would overwrite the user's calibration.
grep -q ' ./var/lib/slatewick' "$work/contents" && bad "the package ships /var/lib/slatewick"

echo "== control"
dpkg-deb -I "$deb"
dpkg-deb -e "$deb" "$work/control"
depends=$(dpkg-deb -f "$deb" Depends)
# Every library the driver links, as dpkg-shlibdeps found it.
for lib in libwxbase3.2 libwxgtk3.2 libtinyxml2 libhidapi-libusb0 libudev1 libx11-6 libxtst6 adduser; do
  echo "$depends" | grep -q "$lib" || bad "Depends lacks $lib: $depends"
done
printf '/etc/slatewick/devices.conf\n/etc/xdg/autostart/slatewick.desktop\n' | cmp -s - "$work/control/conffiles" ||
  bad "conffiles: $(cat "$work/control/conffiles")"
for s in postinst postrm; do
  [ -x "$work/control/$s" ] || bad "no executable $s"
  sh -n "$work/control/$s" || bad "$s does not parse"
done

echo "== lintian"
if command -v lintian >/dev/null 2>&1; then
  lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1
  cat "$work/lintian"
  grep -q '^E: ' "$work/lintian" && bad "lintian reports errors"
else
  skip "lintian is not installed (scripts/install-deps.sh installs it)"
fi

echo "== install into a throwaway root"
if [ "$(id -u)" -ne 0 ]; then
  skip "installing into a throwaway root needs root (dpkg --root chowns files); running as $(id -un)"
else
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
  : >"$root/var/lib/dpkg/status"
  printf 'root:x:0:\n' >"$root/etc/group"
  printf 'root:*::\n' >"$root/etc/gshadow"
  # The libraries live on this machine, not in the throwaway root.
  dpkg_root() { dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends "$@" >>"$work/dpkg.log" 2>&1; }
  dpkg_root -i "$deb" || { cat "$work/dpkg.log"; bad "dpkg -i"; }
  state=$root/var/lib/slatewick
  gid=$(awk -F: '$1 == "slatewick" { print $3 }' "$root/etc/group")
  [ -n "$gid" ] || bad "postinst made no group slatewick"
  [ "$(stat -c '%a %u %g' "$state" 2>/dev/null)" = "2775 0 $gid" ] || bad "settings folder: $(stat -c '%a %u %g' "$state")"
  [ "$(stat -c '%a %u %g' "$state/config.xml" 2>/dev/null)" = "664 0 $gid" ] ||
    bad "settings file: $(stat -c '%a %u %g' "$state/config.xml")"
  cmp -s "$src/Config/config.xml" "$state/config.xml" || bad "postinst did not make the default settings"
  [ "$(readlink "$root/usr/share/Slatewick/Zorvik/Config/config.xml")" = /var/lib/slatewick/config.xml ] ||
    bad "the fixed path does not reach the settings"

  # A calibration saved by a user (the file now theirs), an administrator's
  # board: a reinstall and an upgrade keep both.
  sed -i 's/dotNum="4"/dotNum="9"/' "$state/config.xml"
  chown 1000 "$state/config.xml"
  echo "1a2b 3c4d 1 0 22" >>"$root/etc/slatewick/devices.conf"
  cp "$state/config.xml" "$work/calibrated.xml"
  cp "$root/etc/slatewick/devices.conf" "$work/devices.conf"
  dpkg_root -i "$deb" || { cat "$work/dpkg.log"; bad "reinstall"; }
  cmp -s "$work/calibrated.xml" "$state/config.xml" || bad "the reinstall changed config.xml"
  [ "$(stat -c '%a %u %g' "$state/config.xml")" = "664 1000 $gid" ] || bad "the reinstall took the user's file away"
  cmp -s "$work/devices.conf" "$root/etc/slatewick/devices.conf" || bad "the reinstall changed devices.conf"
  [ "$(grep -c '^slatewick:' "$root/etc/group")" -eq 1 ] || bad "the group was added twice"
  dpkg_root -r slatewick || bad "remove"
  cmp -s "$work/calibrated.xml" "$state/config.xml" || bad "a removal lost config.xml"
  dpkg_root -P slatewick || bad "purge"
  [ -e "$state" ] && bad "a purge left /var/lib/slatewick"
  [ -e "$root/etc/slatewick/devices.conf" ] && bad "a purge left devices.conf"
  [ $fail -eq 0 ] || cat "$work/dpkg.log"
fi

[ $fail -eq 0 ] || exit 1
[ $skipped -eq 0 ] || exit 77
echo "package: all checks passed"
