#!/bin/sh
# Runs a command with a private, empty /tmp (a mount namespace of its own), so
# drivers started by the command take their instance lock there and never meet
# a driver or a test program of someone else. Run it inside the network
# namespace wrapper (which makes the mount possible without root) and inside
# the Xvfb wrapper (the X server stays reachable through its abstract socket).
exec unshare -m sh -c 'mount -t tmpfs -o mode=1777 slatewick-tmp /tmp && exec "$@"' sh "$@"
