#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build under /usr in a scratch root, as the package does, and starts the
# installed program by name from that root's usr/bin (a link into the application folder),
# in German, then in English to open the About box. It must read the theme, the skin
# description, the German catalogue and the URL file from the installed application folder:
# the program finds them from its own real path, not from the link.
#   installed_layout_test.sh BUILD_DIR      (under xvfb-run)
set -u
build=$1
root=$(mktemp -d)
pid=
trace_pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$trace_pid" ] && wait "$trace_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "installed_layout: $*" >&2
  exit 1
}

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null || fail "the install failed"
app=$root/usr/lib/ardentix-glidepath
[ -L "$root/usr/bin/glidepath" ] || fail "usr/bin/glidepath is not a link"

. "$(dirname "$0")/../support/until_true.sh"
# The program's pop-up menus that are shown.
popups() {
  for shown in $(xdotool search --onlyvisible --pid "$pid"); do
    xprop -id "$shown" _NET_WM_WINDOW_TYPE | grep -q POPUP_MENU && echo "$shown"
  done
}
menu_open() { [ -n "$(popups)" ]; }
opened() { grep -q "openat(AT_FDCWD, \"$1\", [^)]*) = [0-9]" "$trace"; }

# Starts the installed program by name from usr/bin with the interface language CODE, its
# system calls that open files traced, and waits for its window.
start() {
  home=$root/home-$1
  mkdir -p "$home/.config" "$home/Documents/Ardentix files/Ardentix Glidepath"
  echo 'XDG_DOCUMENTS_DIR="$HOME/Documents"' >"$home/.config/user-dirs.dirs"
  printf '%s' "$1" >"$home/Documents/Ardentix files/Ardentix Glidepath/language.txt"
  trace=$root/trace-$1
  PATH="$root/usr/bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" GDK_BACKEND=x11 \
    strace -f -q -e trace=openat -o "$trace" glidepath --no-device-watch &
  trace_pid=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' |
    head -n 1)
  [ -n "$window" ] || fail "no window titled 'Ardentix Glidepath' appeared"
  pid=$(xdotool getwindowpid "$window")
}
stop() {
  kill "$pid"
  wait "$trace_pid"
  pid=
  trace_pid=
}

# German: the theme and the German catalogue are read before the window shows.
start 89
stop
for file in Themes/face.xml Themes/default.zip Language/de_DE/language.mo; do
  opened "$app/$file" || fail "the program did not open $app/$file"
done

# English: Help, the fourth menu of the bar (a click before the window takes input is lost:
# clicked again), then its last entry, About, which reads the URL file.
start 58
for _ in 1 2 3 4 5 6; do
  xdotool mousemove --window "$window" 207 45 click 1
  until_true 10 menu_open && break
done
menu_open || fail "the Help menu did not open"
# A click on the menu's last row: the menu takes it once shown, as it would not take keys
# before it has the keyboard.
for popup in $(popups); do
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  [ "$HEIGHT" -gt 40 ] && xdotool mousemove --window "$popup" 30 $((HEIGHT - 12)) click 1
done
until_true 60 xdotool search --onlyvisible --name '^About$' >/dev/null ||
  fail "the About box did not open"
until_true 10 opened "$app/option.cfg" || fail "the program did not open $app/option.cfg"
stop
echo "the installed program found its files in $app"
