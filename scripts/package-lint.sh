#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lints a built package: lintian with no error and no warning, its control fields (libraries
# found by dpkg-shlibdeps, usbmuxd recommended), what it holds (everything below /usr, the
# programs linked into /usr/bin, no demo device), and the installed files through
# packaging/validate.sh.
#   scripts/package-lint.sh DEB
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "package-lint: $*" >&2
  failures=$((failures + 1))
}

version=$(dpkg-deb -f "$deb" Version)
architecture=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "ardentix-glidepath_${version}_$architecture.deb" ] ||
  fail "the package is named $(basename "$deb")"

# Notes (I:) are shown, not counted; the README says why those that stay are right.
lintian --info --display-info --fail-on error,warning "$deb" || fail "lintian has errors or warnings"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libwxgtk3.2 libimobiledevice6 libplist3 libsqlite3-0; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = usbmuxd ] || fail "usbmuxd is not recommended"

dpkg-deb --fsys-tarfile "$deb" | tar -t >"$work/contents"
outside=$(grep -v '^\./usr/' "$work/contents" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
if grep -q -e 'iTunes_Control' -e 'DCIM' "$work/contents"; then
  fail "the package holds a demo device"
fi
app=usr/lib/ardentix-glidepath
for file in bin/glidepath bin/glidepath-device bin/glidepath-demo-device Themes/default.zip \
  Themes/face.xml option.cfg Language/de_DE/language.mo; do
  grep -qx "\./$app/$file" "$work/contents" || fail "the package lacks /$app/$file"
done

dpkg-deb -x "$deb" "$work/root"
for program in glidepath glidepath-device; do
  link=$work/root/usr/bin/$program
  [ "$(readlink "$link")" = "../lib/ardentix-glidepath/bin/$program" ] ||
    fail "/usr/bin/$program is not a link into the application folder"
done
"$root/packaging/validate.sh" "$work/root" "$version" || fail "the installed files are not clean"

if [ "$failures" -gt 0 ]; then
  echo "package-lint: $failures finding(s) in $(basename "$deb")" >&2
  exit 1
fi
echo "package-lint: $(basename "$deb") is clean"
