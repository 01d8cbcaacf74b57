#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test; window tests run under their own
# virtual X server (xvfb-run), started by CTest. Then, unless arguments pick
# tests, the Debian package is built and linted, and (unless
# GLIDEPATH_SANITIZERS=0) the tests without windows run again under
# AddressSanitizer with UndefinedBehaviorSanitizer (every fuzz target's saved
# inputs among them) and the threaded ones under ThreadSanitizer, each in a
# build folder of its own beside the build, of only what they need; any
# report fails the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

# The Debian package: built from a Release build of its own and linted (scripts/package.sh),
# unless arguments pick tests or GLIDEPATH_PACKAGE=0.
if [ $# -eq 0 ] && [ "${GLIDEPATH_PACKAGE:-1}" != 0 ]; then
  "$root/scripts/package.sh"
fi

if [ $# -gt 0 ] && [ "${GLIDEPATH_SANITIZERS:-}" != 1 ]; then exit 0; fi
if [ "${GLIDEPATH_SANITIZERS:-1}" = 0 ]; then exit 0; fi

fuzz_tests=(plist_binary plist_xml catalog skin options url version language names exif
            jpeg_eighth heif ipod_answer photos)
asan_tests=(category_test util_test domain_test settings_domain_test do_init_device_test
            handshake_test report_target_test worker_group_test export_test browse_test
            pictures_test picture_loader_test thumbnail_store_test device_watcher_test
            device_library_test epub_test device_tool_test usb_device_test
            ipod_device_test ipod_export_test photo_formats_test picture_export_test
            usb_pairing_test pairing_worker_test "${fuzz_tests[@]/#/fuzz_replay_}")
tsan_tests=(do_init_device_test handshake_test report_target_test worker_group_test export_test
            pictures_test picture_loader_test thumbnail_store_test device_watcher_test
            picture_export_test pairing_worker_test)

# Builds the programs of the named tests in "$build-<suffix>" with a sanitizer
# and runs them.
sanitized() {
  local sanitizer=$1 dir="$build-$2"
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    # -O1 and line tables only: the sanitizers' reports keep their lines and
    # the build takes far less time than a full optimised one.
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
      -DGLIDEPATH_SANITIZE="$sanitizer" "${launcher[@]}"
  fi
  local targets=("${@/#fuzz_replay_/fuzz_}")
  cmake --build "$dir" --target "${targets[@]}"
  local IFS='|'
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -R "^($*)\$"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
sanitized address asan "${asan_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
sanitized thread tsan "${tsan_tests[@]}"
