#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds everything. Sourced by run.sh and test.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${GLIDEPATH_BUILD_DIR:-$root/build}

packages=(
  build-essential cmake ninja-build pkg-config
  libwxgtk3.2-dev libgtk-3-dev libplist-dev libglib2.0-dev libexpat1-dev libsqlite3-dev
  libimobiledevice-dev libusbmuxd-dev libcurl4-openssl-dev libtag1-dev libjpeg62-turbo-dev
  libheif-dev libheif-examples libwebp-dev libgif-dev
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin zip unzip gettext ca-certificates
  xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-noto-cjk epubcheck python3
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build"
