#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and libFuzzer (ASan and UBSan) and runs
# them: scripts/fuzz.sh [TARGET|all] [SECONDS] (all targets, 600 s each, one
# after the other, by default). Each target starts from the seeds the build
# writes and the saved inputs of fuzz/corpus/TARGET; what it learns is kept in
# the build folder, its findings in fuzz/findings/TARGET there, a log in
# fuzz/logs. A finding, once fixed, goes into fuzz/corpus/TARGET, which the
# regular tests replay.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${GLIDEPATH_FUZZ_BUILD_DIR:-$root/build-fuzz}
target=${1:-all}
seconds=${2:-600}

if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "clang++-14 is missing: run scripts/setup.sh first" >&2
  exit 1
fi
all=$(sed -n '/^set(GLIDEPATH_FUZZ_TARGETS/,/)/p' "$root/fuzz/CMakeLists.txt" |
  tr -d '()' | sed 's/set//; s/GLIDEPATH_FUZZ_TARGETS//' | xargs)
if [ "$target" = all ]; then
  targets=($all)
elif [[ " $all " == *" $target "* ]]; then
  targets=("$target")
else
  echo "unknown target $target; the targets: $all" >&2
  exit 1
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDEPATH_FUZZ=ON "${launcher[@]}"
fi
cmake --build "$build" --target glidepath_fuzz_seeds "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for name in "${targets[@]}"; do
  work=$build/fuzz/work/$name findings=$build/fuzz/findings/$name logs=$build/fuzz/logs
  mkdir -p "$work" "$findings" "$logs" "$root/fuzz/corpus/$name"
  echo "fuzzing $name for $seconds s (log: $logs/$name.log)"
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "$build/fuzz/seeds/$name" "$root/fuzz/corpus/$name" >"$logs/$name.log" 2>&1; then
    echo "  FINDING: see $logs/$name.log and $findings/"
    status=1
  fi
  grep -E '^(#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$logs/$name.log" | tail -3 | sed 's/^/  /'
done
exit $status
