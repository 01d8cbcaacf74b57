#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package on a system that has nothing of ours. Makes a minimal Debian 12 root with
# mmdebstrap from the Debian archive, installs the package there with apt (which must bring
# every library it needs by itself) and uses it as a person would: both programs' versions, a
# demo device written by the installed generator, listed and exported by glidepath-device, and
# glidepath --demo under Xvfb until its window maps, with the window class its desktop entry
# names. Then it removes the package and checks that nothing of it is left but the user's own
# files. Needs root; the root and a cache of the downloaded packages live in
# "$build-package-test".
#   scripts/package-test.sh [DEB]      (without DEB, scripts/package.sh builds it first)
set -euo pipefail
script=$(realpath "${BASH_SOURCE[0]}")

# Each step in the root runs chrooted; `as_person` as the root's ordinary user.
in_root() { chroot "$target" "$@"; }
as_person() {
  chroot --userspec=person:person "$target" env -i HOME=/home/person USER=person \
    PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
fail() {
  echo "package-test: $*" >&2
  exit 1
}
# Every path of the root but the kernel's, the user's, apt's and dpkg's own records, and the
# icon themes' caches, which dpkg's triggers make and drop as icons come and go.
listing() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /home -o -path /root -o -path /var/log -o -path /var/cache/apt \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -name icon-theme.cache \) -prune -o -print |
    LC_ALL=C sort
}
step_start=$(date +%s)
step() {
  local now
  now=$(date +%s)
  echo "package-test: $1 ($((now - step_start)) s)"
  step_start=$now
}

# The window step, inside the run's mount namespace under xvfb-run: the X socket and the
# server's key are lent to the root.
if [ "${1:-}" = --window ]; then
  target=$2
  mkdir -p "$target/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$target/tmp/.X11-unix"
  install -o "$(in_root id -u person)" -g "$(in_root id -g person)" -m 600 "$XAUTHORITY" \
    "$target/home/person/.Xauthority"
  as_person env DISPLAY="$DISPLAY" XAUTHORITY=/home/person/.Xauthority glidepath --demo &
  job=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Ardentix Glidepath$' |
    head -n 1) || true
  [ -n "$window" ] || fail "glidepath showed no window"
  class=$(xprop -id "$window" WM_CLASS | sed 's/.*, "\(.*\)"$/\1/')
  entry=$target/usr/share/applications/ardentix-glidepath.desktop
  grep -qx "StartupWMClass=$class" "$entry" ||
    fail "the window's class is $class; the desktop entry says $(grep StartupWMClass "$entry")"
  ls "$target"/tmp/glidepath-demo-*/"Demo iPhone/DeviceInfo.plist" >/dev/null ||
    fail "glidepath --demo made no demo device"
  kill -TERM "$(xdotool getwindowpid "$window")"
  status=0
  wait "$job" 2>/dev/null || status=$?
  [ "$status" -eq 143 ] || fail "glidepath ended with $status at SIGTERM"
  ! ls -d "$target"/tmp/glidepath-demo-* 2>/dev/null || fail "the demo device was left behind"
  exit 0
fi

# The run itself, inside a mount namespace of its own: its mounts end with it.
if [ "${1:-}" = --inside ]; then
  target=$2
  deb=$3
  cache=$4
  version=$5
  mount -t proc proc "$target/proc"
  mount --rbind /dev "$target/dev"
  mount --bind "$cache" "$target/var/cache/apt/archives"
  cp /etc/resolv.conf "$target/etc/resolv.conf"
  # Services of the packages are not started in the root.
  printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
  chmod 755 "$target/usr/sbin/policy-rc.d"
  in_root useradd --create-home --shell /bin/bash person
  in_root apt-get update -q >/dev/null
  cp "$deb" "$target/tmp/"
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    "/tmp/$(basename "$deb")" >"$target/tmp/install.log" ||
    { cat "$target/tmp/install.log" >&2; fail "apt could not install the package"; }
  rm "$target/tmp/$(basename "$deb")"
  step "installed with $(grep -c '^Setting up' "$target/tmp/install.log") packages"
  listing >"$target/tmp/installed.list"
  in_root dpkg -L ardentix-glidepath | LC_ALL=C sort >"$target/tmp/package.list"

  [ "$(as_person glidepath-device --version)" = "glidepath-device $version" ] ||
    fail "glidepath-device --version says $(as_person glidepath-device --version)"
  [ "$(as_person glidepath --version)" = "glidepath $version" ] ||
    fail "glidepath --version says $(as_person glidepath --version)"
  as_person /usr/lib/ardentix-glidepath/bin/glidepath-demo-device --out /home/person/demo ||
    fail "the demo device generator failed"
  listed=$(as_person glidepath-device list --device /home/person/demo)
  grep -qxF "$(printf 'path\t/home/person/demo\tDemo iPhone')" <<<"$listed" ||
    fail "glidepath-device list shows: $listed"
  exported=$(as_person glidepath-device export /home/person/demo music /home/person/Music) ||
    fail "glidepath-device export failed: $exported"
  grep -qx '[1-9][0-9]* exported, 0 skipped, 0 failed' <<<"$exported" ||
    fail "glidepath-device export ended with: $(tail -n 1 <<<"$exported")"
  step "glidepath-device listed and exported the demo device"
  xvfb-run -a -s "-noreset -screen 0 1600x1200x24" "$script" --window "$target"
  step "glidepath --demo mapped its window"

  in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q ardentix-glidepath >/dev/null
  listing >"$target/tmp/removed.list"
  added=$(LC_ALL=C comm -13 "$target/tmp/installed.list" "$target/tmp/removed.list")
  [ -z "$added" ] || fail "after the removal the system has new files: $added"
  # What went must be the package's, and what of the package stays a folder others share.
  gone=$(LC_ALL=C comm -23 "$target/tmp/installed.list" "$target/tmp/removed.list" |
    LC_ALL=C comm -23 - "$target/tmp/package.list")
  [ -z "$gone" ] || fail "the removal took files that were not the package's: $gone"
  while read -r path; do
    [ -e "$target$path" ] || [ -L "$target$path" ] || continue
    [ -d "$target$path" ] && [ ! -L "$target$path" ] && in_root dpkg -S "$path" >/dev/null 2>&1 ||
      fail "$path is left after the removal"
  done <"$target/tmp/package.list"
  step "removed; left are the user's files: $(cd "$target/home/person" && find . -mindepth 1 \
    -maxdepth 3 ! -name '.*' | LC_ALL=C sort | paste -sd' ')"
  exit 0
fi

GLIDEPATH_SETUP_BUILD=0 source "$(dirname "$script")/setup.sh"
install_missing mmdebstrap
deb=${1:-}
if [ -z "$deb" ]; then
  deb=$("$root/scripts/package.sh" | tail -n 1)
fi
deb=$(realpath "$deb")
version=$(dpkg-deb -f "$deb" Version)
dir=$build-package-test
target=$dir/root
cache=$dir/apt-cache
[ "$(id -u)" -eq 0 ] || fail "needs root, to make the root and enter it"
[[ $dir != *[[:space:]]* ]] || fail "the build folder's path has a blank: $dir"
# An earlier run's root goes first; its mounts went with that run's namespace.
if [ -e "$target" ]; then
  rm -rf --one-file-system "$target"
fi
mkdir -p "$cache"
step "testing $(basename "$deb")"
mmdebstrap --quiet --variant=minbase --mode=root --skip=essential/unlink \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  bookworm "$target"
step "made a minimal Debian 12 root"
unshare --mount --propagation private --fork -- "$script" --inside "$target" "$deb" "$cache" \
  "$version"
rm -rf --one-file-system "$target"
echo "package-test: $(basename "$deb") installs, runs and leaves cleanly"
