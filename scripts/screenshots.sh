#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the screenshots the AppStream file names (docs/screenshots/*.png, published under
# the homepage): the program on its demo device (--demo) in English under Xvfb, with a fresh
# home folder. Run it after a change to what those screens show, and commit the pictures.
set -euo pipefail
script=$(realpath "${BASH_SOURCE[0]}")

if [ "${1:-}" = --inside ]; then
  program=$2
  out=$3
  work=$(mktemp -d)
  trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
  source "$(dirname "$script")/../tests/support/until_true.sh"
  home=$work/home
  mkdir -p "$home/.config" "$home/Documents/Ardentix files/Ardentix Glidepath"
  echo 'XDG_DOCUMENTS_DIR="$HOME/Documents"' >"$home/.config/user-dirs.dirs"
  printf 58 >"$home/Documents/Ardentix files/Ardentix Glidepath/language.txt"
  TMPDIR=$work HOME=$home XDG_CONFIG_HOME=$home/.config GDK_BACKEND=x11 \
    "$program" --demo --no-device-watch &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' |
    head -n 1)
  # The window is settled when two grabs a moment apart agree (thumbnails and lists are
  # filled by workers).
  settled() {
    import -window "$window" "$work/a.png"
    sleep 0.5
    import -window "$window" "$work/b.png"
    [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)" = 0 ]
  }
  shoot() {
    until_true 60 settled || {
      echo "screenshots: the window did not settle for $1" >&2
      exit 1
    }
    cp "$work/b.png" "$out/$1.png"
    echo "screenshots: $out/$1.png"
  }
  # Runs an action on the window and waits until what it shows has changed.
  changed() {
    import -window "$window" "$work/c.png" &&
      [ "$(compare -metric AE "$work/before.png" "$work/c.png" null: 2>&1)" != 0 ]
  }
  act() {
    import -window "$window" "$work/before.png"
    "$@"
    until_true 30 changed
  }
  # Points of the window: tree nodes and tick boxes of the opening layout (1100 x 720).
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
  shoot summary
  act click 108 157 # Music
  until_true 30 settled
  act eval 'for row in 418 441 487 556; do click 325 "$row"; done'
  shoot music
  act click 124 455 # Camera Roll
  shoot camera-roll
  exit 0
fi

source "$(dirname "$script")/setup.sh"
mkdir -p "$root/docs/screenshots"
xvfb-run -a -s "-noreset -screen 0 1600x1200x24" "$script" --inside "$build/stage/bin/glidepath" \
  "$root/docs/screenshots"
