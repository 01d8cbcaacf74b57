#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the staged program on the demo device at GDK_SCALE 1 and 2 and
# compares the tree's icons: at 2x they are the theme's dense drawings, so
# their edges are markedly harder than the 1x icons enlarged.
set -u
program="$1"
device="$2"
home=$(mktemp -d)
mkdir -p "$home/Ardentix files/Ardentix Glidepath"
# The column of the category icons in the tree, in the window's points.
icons_x=56 icons_y=145 icons_w=22 icons_h=440

capture() { # scale, output
  GDK_SCALE="$1" GDK_BACKEND=x11 HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" \
    --no-device-watch --device "$device" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' | head -n 1)
  region="$((icons_w * $1))x$((icons_h * $1))+$((icons_x * $1))+$((icons_y * $1))"
  # Settled: the tree is filled and two grabs a moment apart agree.
  for _ in $(seq 1 60); do
    import -window "$window" -crop "$region" +repage "$home/a.png"
    sleep 0.5
    import -window "$window" -crop "$region" +repage "$home/b.png"
    if [ "$(compare -metric AE "$home/a.png" "$home/b.png" null: 2>&1)" = 0 ] &&
      [ "$(convert "$home/b.png" -format '%k' info:)" -gt 40 ]; then
      break
    fi
  done
  cp "$home/b.png" "$2"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

capture 1 "$home/x1.png"
capture 2 "$home/x2.png"
# The 1x icons as a dense screen would show a 1x drawing: enlarged smoothly.
convert "$home/x1.png" -filter Triangle -resize 200% "$home/x1up.png"
edges() { convert "$1" -colorspace Gray -edge 1 -format '%[fx:mean]' info:; }
soft=$(edges "$home/x1up.png")
sharp=$(edges "$home/x2.png")
rm -rf "$home"
echo "edge contrast: 1x enlarged $soft, 2x $sharp"
# Sharp drawings have about half again as much edge; a blurred copy none more.
awk -v soft="$soft" -v sharp="$sharp" 'BEGIN { exit !(soft > 0 && sharp >= 1.25 * soft) }'
