#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build under /usr in a scratch root, as the package does, and checks the files
# it puts beside the application folder with the desktop's and Debian's validators.
#   installed_files_test.sh BUILD_DIR VERSION SOURCE_DIR
set -eu
build=$1
version=$2
source=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
"$source/packaging/validate.sh" "$root" "$version"
