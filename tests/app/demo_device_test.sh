#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# --demo writes a demo device into a temporary folder and opens it (its thumbnails are made);
# the folder and the thumbnails go when the window is closed with its close button, and when
# the program is asked to end. The user's other files stay.
#   demo_device_test.sh PROGRAM      (under xvfb-run)
set -u
program=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "demo_device: $*" >&2
  failures=$((failures + 1))
}

. "$(dirname "$0")/../support/until_true.sh"
gone() { ! kill -0 "$pid" 2>/dev/null; }

# One run, ended by `close` (the caption's close button) or `term` (SIGTERM); the status
# the program must end with. The lock that keeps one program per user folder stays.
run() {
  ending=$1
  expected_status=$2
  home=$work/$ending/home
  tmp=$work/$ending/tmp
  own=$home/Documents/Ardentix\ files/Ardentix\ Glidepath
  mkdir -p "$home/.config" "$tmp" "$own/keep"
  echo 'XDG_DOCUMENTS_DIR="$HOME/Documents"' >"$home/.config/user-dirs.dirs"
  TMPDIR=$tmp HOME=$home XDG_CONFIG_HOME=$home/.config GDK_BACKEND=x11 \
    "$program" --demo --no-device-watch &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' | head -n 1)
  if [ -z "$window" ]; then
    fail "$ending: no window appeared"
    return
  fi
  [ -f "$tmp"/glidepath-demo-*/"Demo iPhone/DeviceInfo.plist" ] ||
    fail "$ending: no demo device in $tmp"
  # The device was opened: the picture loaders keep thumbnails in a working folder of it. They
  # make them while a thumbnail view is shown: Ctrl+F puts the focus in the search entry, three
  # Tabs on the tree, End on its last node, Photos. Again until the tree is there.
  made=false
  for _ in 1 2 3 4 5 6; do
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --window "$window" ctrl+f Tab Tab Tab End
    if until_true 10 sh -c 'find "$1" -mindepth 2 -type f -path "*/thumbnails*" | grep -q .' \
      sh "$own"; then
      made=true
      break
    fi
  done
  $made || fail "$ending: no thumbnails of the demo device were made"

  if [ "$ending" = close ]; then
    width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
    for _ in 1 2 3 4 5; do
      xdotool mousemove --window "$window" $((width - 25)) 14 click 1
      until_true 10 gone && break
    done
  else
    kill -TERM "$pid"
  fi
  until_true 30 gone || fail "$ending: the program did not end"
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq "$expected_status" ] || fail "$ending: ended with $status, not $expected_status"

  left=$(find "$tmp" -mindepth 1)
  [ -z "$left" ] || fail "$ending: the temporary folder keeps $left"
  left=$(find "$own" -mindepth 1 -maxdepth 1 ! -name keep ! -name language.txt ! -name options \
    ! -name glidepath.lock)
  [ -z "$left" ] || fail "$ending: the program's folder keeps $left"
  [ -d "$own/keep" ] || fail "$ending: a folder of the user's went"
}

run close 0
run term 0
[ "$failures" -eq 0 ] || exit 1
echo "the demo device came and went"
