#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the staged program with a fresh home folder and waits for its main
# window to be mapped under its title. Without a display it says so on
# standard error and fails, with no message box it cannot show.
set -u
program="$1"
home=$(mktemp -d)
said=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  timeout 30 "$program" 2>&1)
ended=$?
if [ "$ended" -ne 1 ] || ! printf '%s' "$said" | grep -q 'DISPLAY' ||
  printf '%s' "$said" | grep -q 'assert'; then
  echo "without a display the program ended with status $ended, saying: $said" >&2
  rm -rf "$home"
  exit 1
fi
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" &
pid=$!
status=0
if ! timeout 30 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' >/dev/null; then
  echo "no window titled 'Ardentix Glidepath' appeared" >&2
  status=1
elif ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended after showing its window" >&2
  status=1
elif [ -z "$(find "$home" -path '*/Ardentix files/Ardentix Glidepath/language.txt' -size +0)" ]; then
  echo "the language file was not written" >&2
  status=1
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$home"
exit "$status"
