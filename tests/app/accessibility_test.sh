#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the staged program on the demo device with the accessibility bridge
# on, under a session bus of its own, and reads its window through AT-SPI.
set -u
program="$1"
device="$2"
script="$3"
home=$(mktemp -d)
mkdir -p "$home/Ardentix files/Ardentix Glidepath"
unset NO_AT_BRIDGE
GDK_BACKEND=x11 HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" --no-device-watch \
  --device "$device" &
pid=$!
/usr/bin/python3 "$script"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$home"
exit "$status"
