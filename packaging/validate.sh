#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the files an install puts beside the application folder, in ROOT (a DESTDIR or an
# unpacked package, installed under /usr), against the desktop's and Debian's rules:
#   packaging/validate.sh ROOT VERSION
# The desktop entry must pass desktop-file-validate without a remark, the AppStream file
# appstreamcli's offline validation, every manual page man's warnings; the icons must be of
# the size their folder names, and the changelog and the AppStream file must both name
# VERSION as the newest release. Every finding is printed; the status is 1 when there is one.
set -uo pipefail
root=$1
version=$2
failures=0
fail() {
  echo "validate: $*" >&2
  failures=$((failures + 1))
}

share=$root/usr/share
entry=$share/applications/ardentix-glidepath.desktop
metainfo=$share/metainfo/example.ardentix.glidepath.metainfo.xml

if [ ! -f "$entry" ]; then
  fail "no desktop entry $entry"
else
  # Hints count too: the entry is to be clean.
  remarks=$(desktop-file-validate "$entry" 2>&1)
  [ -z "$remarks" ] || fail "desktop-file-validate: $remarks"
  # The program it starts is installed.
  exec_path=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -n 1)
  [ -x "$root$exec_path" ] || fail "the desktop entry starts $exec_path, which is not installed"
  for language in de fr it ja zh_CN zh_TW; do
    grep -q "^Keywords\[$language\]=" "$entry" || fail "the desktop entry has no $language keywords"
  done
fi

if [ ! -f "$metainfo" ]; then
  fail "no AppStream file $metainfo"
else
  remarks=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $remarks"
  # The newest release comes first.
  newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
  [ "$newest" = "$version" ] || fail "the AppStream file's newest release is $newest, not $version"
  for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
    [ -x "$root/usr/bin/$binary" ] || fail "the AppStream file provides $binary, not installed"
  done
fi

changelog=$share/doc/ardentix-glidepath/changelog.gz
if [ ! -f "$changelog" ]; then
  fail "no changelog $changelog"
else
  newest=$(zcat "$changelog" | dpkg-parsechangelog -l- -S Version)
  [ "$newest" = "$version" ] || fail "the changelog's newest release is $newest, not $version"
fi
[ -f "$share/doc/ardentix-glidepath/copyright" ] || fail "no copyright file"

# Each program in usr/bin has its page, and no page draws a warning from man.
for program in "$root"/usr/bin/*; do
  page=$share/man/man1/$(basename "$program").1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page for $(basename "$program")"
    continue
  fi
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns on $(basename "$page"): $warnings"
done

icons=$share/icons/hicolor
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$icons/${size}x$size/apps/ardentix-glidepath.png
  if [ ! -f "$icon" ]; then
    fail "no $size-pixel icon"
  elif [ "$(identify -format '%wx%h' "$icon")" != "${size}x$size" ]; then
    fail "the $size-pixel icon is $(identify -format '%wx%h' "$icon")"
  fi
done
[ -f "$icons/scalable/apps/ardentix-glidepath.svg" ] || fail "no scalable icon"

completion=$share/bash-completion/completions/glidepath-device
if [ ! -f "$completion" ]; then
  fail "no bash completion"
else
  bash -n "$completion" || fail "the bash completion does not parse"
fi

if [ "$failures" -gt 0 ]; then
  echo "validate: $failures finding(s) in $root" >&2
  exit 1
fi
echo "validate: the installed files in $root are clean"
