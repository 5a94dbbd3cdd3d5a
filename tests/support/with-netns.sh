#!/bin/sh
# Runs a command in a private network namespace with its loopback up, so the
# driver's fixed ports (UDP 9999 and 10000, the IPC port) never collide with
# another test or with a driver running on the machine.
exec unshare -rn sh -c 'ip link set lo up && exec "$@"' sh "$@"
