#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# One program per per-user folder: a second start with the same home brings
# the first window to the front (above a program of another home) and ends
# with status 0, leaving one window; programs of other homes and the
# command-line tool run beside it; SIGTERM ends each with status 0.
set -u
program="$1"
tool="$2"
device="$3"
first=$(mktemp -d)
other=$(mktemp -d)
status=0
fail() {
  echo "$1" >&2
  status=1
}
start() {
  GDK_BACKEND=x11 HOME="$1" XDG_CONFIG_HOME="$1/.config" "$program" --device "$device" \
    --no-device-watch &
}
windows() {
  xdotool search --onlyvisible --name '^Ardentix Glidepath$'
}
# Waits until `count` program windows are shown.
await_windows() {
  for _ in $(seq 1 150); do
    [ "$(windows | wc -l)" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# The program window in front: xwininfo lists the root's children top first.
front() {
  printf '%d' "$(xwininfo -root -children | awk '/"Ardentix Glidepath"/ { print $1; exit }')"
}

start "$first"
first_pid=$!
await_windows 1 || fail "the first program showed no window"
first_window=$(windows | head -n 1)
start "$other"
other_pid=$!
await_windows 2 || fail "a program of another home showed no window beside the first"
other_window=$(windows | grep -vx "$first_window" | head -n 1)
[ "$(front)" = "$other_window" ] || fail "the later window is not in front"

GDK_BACKEND=x11 HOME="$first" XDG_CONFIG_HOME="$first/.config" timeout 20 "$program" \
  --device "$device" --no-device-watch
second=$?
[ "$second" -eq 0 ] || fail "the second start ended with status $second"
[ "$(front)" = "$first_window" ] || fail "the first window was not brought to the front"
count=$(windows | wc -l)
[ "$count" -eq 2 ] || fail "$count windows instead of 2"

HOME="$first" "$tool" list --device "$device" >/dev/null || fail "the command-line tool did not run beside"

for pid in "$first_pid" "$other_pid"; do
  kill -TERM "$pid"
  wait "$pid"
  ended=$?
  [ "$ended" -eq 0 ] || fail "SIGTERM ended a program with status $ended"
done
rm -rf "$first" "$other"
exit "$status"
