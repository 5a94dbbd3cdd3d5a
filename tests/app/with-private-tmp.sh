#!/bin/sh
# Runs a command with a private, empty /tmp (a mount namespace of its own), so
# drivers started by the command take their instance lock there and never meet
# a driver or a test program of someone else. Run it inside the network
# namespace wrapper (which makes the mount possible without root) and inside
# the Xvfb wrapper (the X server stays reachable through its abstract socket).
#
# A build or source tree that itself lives under /tmp stays reachable: the
# top-level entries of /tmp named by the working directory or the command's
# arguments are carried into the private /tmp (through /mnt, which only this
# namespace sees changed).
exec unshare -m sh -c '
set -e
keep=""
for p in "$PWD" "$@"; do
    case "$p" in
    /tmp/?*) top=${p#/tmp/}; keep="$keep ${top%%/*}" ;;
    esac
done
[ -z "$keep" ] || mount --rbind /tmp /mnt
mount -t tmpfs -o mode=1777 slatewick-tmp /tmp
for t in $keep; do
    [ -d "/tmp/$t" ] && continue
    if [ -d "/mnt/$t" ]; then mkdir "/tmp/$t"; else : >"/tmp/$t"; fi
    mount --rbind "/mnt/$t" "/tmp/$t"
done
cd "$PWD"
exec "$@"' sh "$@"
