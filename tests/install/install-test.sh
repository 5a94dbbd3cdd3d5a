#!/bin/sh
# Installs the build into a staging folder twice and checks the result.
#   install-test.sh SOURCE_DIR BUILD_DIR KADMO ORIENT_RUN NOTTOUCH_RUN
# (the last three 1 when that target is built).
set -u
src=$1 build=$2 kadmo=$3 orient=$4 nottouch=$5
dest=$(mktemp -d /tmp/slatewick-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
fail=0 skipped=0
bad() { echo "FAIL: $*"; fail=1; }
home=usr/share/Slatewick/Zorvik

DESTDIR=$dest cmake --install "$build" >"$dest.log" 2>&1 || { cat "$dest.log"; bad "first install"; }

# path  mode  kind (f file, l link to TARGET)
check() {
  p=$dest/$1
  if [ "$3" = l ]; then
    [ -L "$p" ] || { bad "$1 is not a link"; return; }
    [ "$(readlink "$p")" = "$4" ] || bad "$1 links to $(readlink "$p"), not $4"
    return
  fi
  [ -f "$p" ] && [ ! -L "$p" ] || { bad "$1 missing"; return; }
  m=$(stat -c %a "$p")
  [ "$m" = "$2" ] || bad "$1 has mode $m, not $2"
  [ -s "$p" ] || bad "$1 is empty"
}
check usr/bin/slatewick 755 f
check usr/bin/slatewick-companion 755 f
check usr/sbin/slatewick-udev-rules 755 f
check usr/lib/slatewick/slatewick-settings-setup 755 f
check $home/Config/config.xml.default 644 f
check $home/Config/devices.conf.example 644 f
check $home/Config/config.xml 0 l /var/lib/slatewick/config.xml
check $home/Config/devices.conf 0 l /etc/slatewick/devices.conf
check var/lib/slatewick/config.xml 644 f
check etc/slatewick/devices.conf 644 f
check $home/LANG/en_US/Slatewick.mo 644 f
check $home/LANG/zh_CN/Slatewick.mo 644 f
check etc/xdg/autostart/slatewick.desktop 644 f
check usr/share/man/man1/slatewick.1.gz 644 f
check usr/share/doc/slatewick/copyright 644 f
check usr/share/doc/slatewick/changelog.Debian.gz 644 f
rules=$(find "$dest" -path '*/udev/rules.d/60-slatewick.rules' | head -n 1)
[ -n "$rules" ] || bad "no udev rules installed"
[ -n "$rules" ] && check "${rules#"$dest"/}" 644 f
if [ "$kadmo" = 1 ]; then
  ls "$dest"/usr/lib/*/libkadmo.so.1 "$dest"/usr/lib/libkadmo.so.1 2>/dev/null | grep -q . ||
    bad "libkadmo not installed"
  [ -f "$dest/usr/include/kadmo.h" ] || bad "libkadmo's header not installed"
fi
for helper in Orient_Run:$orient NotTouch_Run:$nottouch; do
  name=${helper%%:*}
  if [ "${helper#*:}" = 1 ]; then
    check usr/lib/slatewick/$name 755 f
    check $home/$name 0 l /usr/lib/slatewick/$name
  elif [ -e "$dest/$home/$name" ]; then
    bad "$name installed although it is not built"
  fi
done
cmp -s "$src/Config/config.xml" "$dest/var/lib/slatewick/config.xml" || bad "the live settings are not the default"
ww=$(find "$dest" -perm -o+w ! -type l)
[ -z "$ww" ] || bad "world-writable: $ww"

# The man page: its sections, and no warning from the formatter.
if command -v groff >/dev/null 2>&1; then
  warn=$(zcat "$dest/usr/share/man/man1/slatewick.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warn" ] || bad "man page warnings: $warn"
fi
for s in NAME DESCRIPTION FILES ENVIRONMENT "ADDING A BOARD" CALIBRATING CONSOLE; do
  zcat "$dest/usr/share/man/man1/slatewick.1.gz" | grep -q "^\.SH $s\$" || bad "man page lacks $s"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$dest/etc/xdg/autostart/slatewick.desktop" || bad "autostart entry invalid"
fi
grep -q '^Exec=slatewick$' "$dest/etc/xdg/autostart/slatewick.desktop" || bad "autostart does not start the driver"

# The rules give every board of the built-in table (read from its source)
# to the user at the seat, the USB device and its hidraw node.
ids=$(sed -n 's/^ *{0x\([0-9A-Fa-f]*\), *0x\([0-9A-Fa-f]*\), *DEVICE_KIND_HID.*/\2:\1/p' \
  "$src/Source/PlexaSer/DeviceInfo.cpp" | tr 'A-F' 'a-f')
[ -n "$ids" ] || bad "no board ids found in the device table"
for id in $ids; do
  v=${id%:*} p=${id#*:}
  grep -q "^SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"$v\", ATTR{idProduct}==\"$p\", TAG+=\"uaccess\"$" "$rules" ||
    bad "no USB rule for $id"
  grep -q "^SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"$v\", ATTRS{idProduct}==\"$p\", TAG+=\"uaccess\"$" "$rules" ||
    bad "no hidraw rule for $id"
done

# Rules for the boards of a devices.conf, made by the installed generator.
conf=$dest/devices.conf
cat >"$conf" <<'CONF'
1a2b 3c4d 1 0 22
0x10c4 0xea60 2 115200 22
0aBc 0001 3 0 22
1477 1224 1 0 22
zz 1 1 0 22
CONF
# The installed programs find the installed libkadmo, as they would in /usr.
LD_LIBRARY_PATH=$(dirname "$(ls "$dest"/usr/lib/*/libkadmo.so.1 "$dest"/usr/lib/libkadmo.so.1 2>/dev/null | head -n 1)" 2>/dev/null)
export LD_LIBRARY_PATH
out=$("$dest/usr/sbin/slatewick-udev-rules" --devices "$conf" 2>"$dest/gen.err")
[ $? -eq 0 ] || bad "generator failed: $(cat "$dest/gen.err")"
want='SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="1a2b", ATTR{idProduct}=="3c4d", TAG+="uaccess"
SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1a2b", ATTRS{idProduct}=="3c4d", TAG+="uaccess"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="10c4", ATTR{idProduct}=="ea60", TAG+="uaccess"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="0abc", ATTR{idProduct}=="0001", TAG+="uaccess"
SUBSYSTEM=="video4linux", ATTRS{idVendor}=="0abc", ATTRS{idProduct}=="0001", TAG+="uaccess"'
got=$(printf '%s\n' "$out" | grep -v '^#')
[ "$got" = "$want" ] || bad "rules for devices.conf:
$got
--- wanted:
$want"
grep -q '^devices.conf:4: ' "$dest/gen.err" || bad "the built-in board on line 4 is not reported"
grep -q '^devices.conf:5: ' "$dest/gen.err" || bad "the bad line 5 is not reported"
"$dest/usr/sbin/slatewick-udev-rules" --devices "$dest/none.conf" >/dev/null 2>&1 &&
  bad "a missing devices.conf is not an error"

# A second install keeps what the user and the administrator changed.
sed -i 's/dotNum="4"/dotNum="9"/' "$dest/var/lib/slatewick/config.xml"
echo "1a2b 3c4d 1 0 22" >>"$dest/etc/slatewick/devices.conf"
cp "$dest/var/lib/slatewick/config.xml" "$dest/changed.xml"
cp "$dest/etc/slatewick/devices.conf" "$dest/changed.conf"
DESTDIR=$dest cmake --install "$build" >"$dest.log" 2>&1 || { cat "$dest.log"; bad "second install"; }
rm -f "$dest.log"
cmp -s "$dest/changed.xml" "$dest/var/lib/slatewick/config.xml" || bad "the second install changed config.xml"
cmp -s "$dest/changed.conf" "$dest/etc/slatewick/devices.conf" || bad "the second install changed devices.conf"
cmp -s "$src/Config/config.xml" "$dest/$home/Config/config.xml.default" || bad "the default changed"
check $home/Config/config.xml 0 l /var/lib/slatewick/config.xml

# The settings set-up (as the package's postinst runs it), twice: group,
# modes, and the user's file kept.
if [ "$(id -u)" -eq 0 ]; then
  printf 'root:x:0:\n' >"$dest/etc/group"
  printf 'root:*::\n' >"$dest/etc/gshadow"
  for round in 1 2; do
    DPKG_ROOT=$dest "$dest/usr/lib/slatewick/slatewick-settings-setup" || bad "settings set-up, round $round"
  done
  gid=$(awk -F: '$1 == "slatewick" { print $3 }' "$dest/etc/group")
  [ -n "$gid" ] || bad "no group slatewick"
  [ "$(grep -c '^slatewick:' "$dest/etc/group")" -eq 1 ] || bad "the group was added twice"
  [ "$(stat -c '%a %u %g' "$dest/var/lib/slatewick")" = "2775 0 $gid" ] ||
    bad "settings folder: $(stat -c '%a %u %g' "$dest/var/lib/slatewick")"
  [ "$(stat -c '%a %u %g' "$dest/var/lib/slatewick/config.xml")" = "664 0 $gid" ] ||
    bad "settings file: $(stat -c '%a %u %g' "$dest/var/lib/slatewick/config.xml")"
  cmp -s "$dest/changed.xml" "$dest/var/lib/slatewick/config.xml" || bad "the set-up changed config.xml"
  rm "$dest/var/lib/slatewick/config.xml"
  DPKG_ROOT=$dest "$dest/usr/lib/slatewick/slatewick-settings-setup" || bad "settings set-up, missing file"
  cmp -s "$src/Config/config.xml" "$dest/var/lib/slatewick/config.xml" || bad "a missing config.xml is not restored"
else
  echo "SKIP: the settings set-up needs root (chown to the group slatewick); running as $(id -un)"
  skipped=1
fi

[ $fail -eq 0 ] || exit 1
[ $skipped -eq 0 ] || exit 77
echo "install: all checks passed"
