#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the staged program in Japanese on the demo device, whose tree mixes
# Japanese group names with Latin collection and playlist names, and checks
# that the settled navigation tree on screen is what a full repaint draws:
# no row left drawn where an earlier layout had put it.
set -u
program="$1"
device="$2"
home=$(mktemp -d)
work="$home/Ardentix files/Ardentix Glidepath"
mkdir -p "$work"
printf 112 >"$work/language.txt"
GDK_BACKEND=x11 HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" --device "$device" &
pid=$!
status=0
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' | head -n 1)
# The tree region of the navigation pane, below the device selector.
region=300x520+12+110
grab() { import -window "$window" -crop "$region" +repage "$home/$1.png"; }
# Settled: the tree is filled once detection has chosen the device, and two
# grabs a moment apart agree.
settled=0
for _ in $(seq 1 60); do
  grab a
  sleep 0.5
  grab b
  if [ "$(compare -metric AE "$home/a.png" "$home/b.png" null: 2>&1)" = 0 ] &&
    [ "$(convert "$home/b.png" -format '%k' info:)" -gt 40 ]; then
    settled=1
    break
  fi
done
if [ -z "$window" ] || [ "$settled" -ne 1 ]; then
  echo "the tree never settled on screen" >&2
  status=1
else
  # Unmapping and mapping the window makes it paint itself whole.
  xdotool windowunmap --sync "$window" windowmap --sync "$window"
  for _ in $(seq 1 20); do
    sleep 0.5
    grab c
    [ "$(compare -metric AE "$home/b.png" "$home/c.png" null: 2>&1)" = 0 ] && break
  done
  differ=$(compare -metric AE "$home/b.png" "$home/c.png" null: 2>&1)
  if [ "$differ" != 0 ]; then
    echo "$differ pixels of the tree differ from a full repaint" >&2
    status=1
  fi
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$home"
exit "$status"
