#!/bin/sh
# slatewick-settings-setup: lays out the shared settings file of the driver.
#
#   /usr/share/Slatewick/Zorvik/Config/config.xml   a link to the file below
#   /var/lib/slatewick/                             root:slatewick 2775
#   /var/lib/slatewick/config.xml                   slatewick group, 0664
#
# The users who calibrate a board are members of the group "slatewick"
# (adduser USER slatewick); nothing is world-writable. The file is made from
# Config/config.xml.default only when it is missing: the user's calibration
# in it survives upgrades and reinstalls. The package's postinst runs this;
# after a plain `cmake --install` run it once as root. Safe to run again.
# Honours DPKG_ROOT (an install into another root directory).
set -eu
root=${DPKG_ROOT:-}
group=slatewick
state=$root/var/lib/slatewick
default=$root/usr/share/Slatewick/Zorvik/Config/config.xml.default

if ! grep -q "^$group:" "$root/etc/group" 2>/dev/null; then
  if [ -z "$root" ] && command -v addgroup >/dev/null 2>&1; then
    addgroup --system --quiet "$group"
  elif [ -n "$root" ]; then
    groupadd --prefix "$root" --system "$group"
  else
    groupadd --system "$group"
  fi
fi
gid=$(awk -F: -v g="$group" '$1 == g { print $3 }' "$root/etc/group")

mkdir -p "$state"
chown "0:$gid" "$state"
chmod 2775 "$state"
if [ ! -e "$state/config.xml" ] && [ ! -L "$state/config.xml" ]; then
  cp "$default" "$state/config.xml.new"
  chown "0:$gid" "$state/config.xml.new"
  chmod 0664 "$state/config.xml.new"
  mv "$state/config.xml.new" "$state/config.xml"
else
  # Saved by a user since: keep its owner, give the group its access back.
  chgrp "$gid" "$state/config.xml"
  chmod ug+rw,o-w "$state/config.xml"
fi
