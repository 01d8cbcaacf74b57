#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of glidepath-device against a stand-in tool whose `list` prints two
# devices: what each partial command line completes to.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
export LC_ALL=C
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/here/Folder A" "$work/here/folder-b"
cd "$work/here"
tool=$work/glidepath-device
cat >"$tool" <<'TOOL'
#!/bin/sh
[ "$1" = list ] && printf 'usb\t00008110-001A\tPhone\npath\t/nonexistent-glidepath/Demo iPhone\tDemo\n'
TOOL
chmod +x "$tool"

categories="audiobooks books cameraroll movies music photos playlists podcasts ringtones tvshows voicememos"
export_options="--album --collection --convert-heic --edited --folder-pattern --hidden --index --live-still --memory --name-pattern --only-new --playlist --rule --verbose --write-tags"
failures=0
# expect "WORDS ..." "CANDIDATES": the last word is the one being completed.
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ -z $line || $line == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS=("$tool" "${COMP_WORDS[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _glidepath_device 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [ "$got" != "$want" ]; then
    echo "glidepath-device $line: got '$got', want '$want'" >&2
    failures=$((failures + 1))
  fi
}

expect "" "--help --version catalog export info list pair"
expect "pair 0000" "00008110-001A"
expect "ex" "export"
expect "catalog 0000" "00008110-001A"
expect "catalog /nonexistent-glidepath/D" "/nonexistent-glidepath/Demo iPhone"
expect "info " "/nonexistent-glidepath/Demo iPhone 00008110-001A Folder A folder-b"
expect "catalog 00008110-001A " "$categories"
expect "catalog dev pl" "playlists"
expect "catalog dev music " ""
expect "info dev " ""
expect "export dev music " "Folder A folder-b"
expect "export dev music Fo" "Folder A"
expect "export dev music dest -" "$export_options"
expect "export dev music dest " "$export_options"
expect "export dev playlists dest --rule " "rename replace skip"
expect "export dev playlists dest --rule r" "rename replace"
expect "export dev playlists dest --playlist " ""
expect "export dev playlists dest --playlist Mix --index " ""
expect "export --index 2 dev " "$categories"
expect "export dev cameraroll dest --edited " "both edited original"
expect "export dev cameraroll dest --album " ""
expect "export dev cameraroll dest --album Trip --index 2 " "$export_options"
expect "export dev books dest --folder-pattern " ""
expect "export --rule skip dev " "$categories"
expect "export --playlist Mix dev music --memory " "Folder A folder-b"
expect "list -" "--device"
expect "list --device " "Folder A folder-b"
expect "list --device x " "--device"
expect "bogus " ""
expect "--version " ""

if [ "$failures" -gt 0 ]; then
  echo "$failures completion(s) wrong" >&2
  exit 1
fi
echo "every completion as expected"
