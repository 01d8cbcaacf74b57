#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build needs (only those missing), then
# configures and builds everything. Sourced by run.sh, test.sh and the package
# scripts, which build a tree of their own (GLIDEPATH_SETUP_BUILD=0).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${GLIDEPATH_BUILD_DIR:-$root/build}

packages=(
  build-essential cmake ninja-build pkg-config
  libwxgtk3.2-dev libgtk-3-dev libx11-dev libplist-dev libglib2.0-dev libexpat1-dev libsqlite3-dev
  libimobiledevice-dev libusbmuxd-dev libcurl4-openssl-dev libtag1-dev libjpeg62-turbo-dev
  libheif-dev libheif-examples libde265-dev libwebp-dev libgif-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg libexif-dev
  zlib1g-dev libzip-dev libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin zip unzip gettext ca-certificates clang-format
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core fonts-noto-cjk epubcheck python3 locales openssl
  dbus-daemon at-spi2-core python3-pyatspi
  exfatprogs exfat-fuse dosfstools clang-14 libclang-rt-14-dev libgpod-dev
  scdoc desktop-file-utils appstream strace
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

# Installs those of the named packages that are missing.
install_missing() {
  local package missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
      "${missing[@]}"
  fi
}
install_missing "${packages[@]}"

# The size texts are tested under a German locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  "${sudo[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${sudo[@]}" locale-gen
fi

# Where ccache is installed, builds of other clones of this tree reuse its
# objects (paths are taken relative to the clone).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# GLIDEPATH_SETUP_BUILD=0: the packages and settings alone (the package script builds its own).
if [ "${GLIDEPATH_SETUP_BUILD:-1}" != 0 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
  fi
  cmake --build "$build"
fi
