#!/bin/sh
# Starts the staged program with a fresh home folder and waits for its main
# window to be mapped under its title.
set -eu
program="$1"
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" &
pid=$!
if ! timeout 30 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' >/dev/null; then
  echo "no window titled 'Ardentix Glidepath' appeared" >&2
  exit 1
fi
kill -0 "$pid"
test -s "$home/Documents/Ardentix files/Ardentix Glidepath/language.txt"
