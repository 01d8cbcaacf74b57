#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package ardentix-glidepath_<version>_amd64.deb from a Release build of the
# programs alone, with Debian's build flags, in "$build-package" beside the build, then lints
# it (scripts/package-lint.sh). The package's path is the last line printed.
set -euo pipefail
GLIDEPATH_SETUP_BUILD=0 source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# dpkg-shlibdeps (dpkg-dev) and file find the libraries the programs need; lintian lints.
install_missing dpkg-dev file lintian

dir=$build-package
# Debian's flags: optimisation and hardening (bind-now too), as Debian builds its packages.
# CMake reads no CPPFLAGS: they go with the compiler's flags. The compiler dates __DATE__ (the
# About box's year) from SOURCE_DATE_EPOCH, the release's date in the changelog, so the
# package is the same whenever it is built and -Wdate-time has nothing to warn of.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
CPPFLAGS=${CPPFLAGS/-Wdate-time/}
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_STRIP="$root/packaging/strip.sh" \
  -DCMAKE_INSTALL_PREFIX=/usr -DGLIDEPATH_INSTALL_APPDIR=lib/ardentix-glidepath \
  "${launcher[@]}" >/dev/null
cmake --build "$dir"
rm -f "$dir"/ardentix-glidepath_*.deb
cpack --config "$dir/CPackConfig.cmake" -B "$dir" >"$dir/cpack.log" || {
  cat "$dir/cpack.log" >&2
  exit 1
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
deb=$dir/ardentix-glidepath_${version}_$(dpkg --print-architecture).deb
"$root/scripts/package-lint.sh" "$deb"
echo "$deb"
