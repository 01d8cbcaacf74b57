#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs test programs over and over, two at a time beside a CPU load (one busy
# loop per core), and prints each failure with its log: the faults that show
# only on a loaded machine (a missing wait, a thread that outlives what it
# uses) show here.
#
#   scripts/stress.sh [PROGRAM...] [RUNS]
#
# PROGRAM is a CTest test name (every test of the build when none is given),
# RUNS how often each one runs (10). The build is build/; GLIDEPATH_BUILD_DIR
# names another, such as build-tsan for the ThreadSanitizer build that
# scripts/test.sh makes, whose tests without a program there are left out.
# Window tests get a virtual X server each. Ends with a count per program and
# a non-zero status when any run failed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${GLIDEPATH_BUILD_DIR:-$root/build}
runs=10
programs=()
for arg in "$@"; do
  if [[ $arg =~ ^[0-9]+$ ]]; then runs=$arg; else programs+=("$arg"); fi
done
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "no tests in $build: build it first (scripts/test.sh)" >&2
  exit 2
fi

# What a test run needs under a sanitizer, as scripts/test.sh sets it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

work=$(mktemp -d)
loads=()
slots=()
cleanup() {
  for pid in "${slots[@]}" "${loads[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One runner script per test, from CTest's own description of it: its
# command, environment and folder. A window test's virtual X server searches
# for a free display from a number of its slot's own, so that two servers
# starting at once never pick the same one.
ctest --test-dir "$build" --show-only=json-v1 >"$work/tests.json"
python3 - "$work" "$build" "${programs[@]}" <<'EOF'
import json, os, shlex, sys
work, build, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
tests = json.load(open(os.path.join(work, "tests.json")))["tests"]
known = {t["name"]: t for t in tests}
for name in wanted:
    if name not in known:
        sys.exit("no test named %s in %s" % (name, build))
chosen = []
for test in tests:
    if wanted and test["name"] not in wanted:
        continue
    command = test.get("command") or []
    # A test of a build that made only some programs (the sanitizer builds).
    if any(arg.startswith(build + "/") and not os.path.exists(arg) for arg in command):
        continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    lines = ["#!/usr/bin/env bash", "set -u"]
    for setting in props.get("ENVIRONMENT", []):
        lines.append("export " + shlex.quote(setting))
    lines.append("cd " + shlex.quote(props.get("WORKING_DIRECTORY", build)))
    if command and os.path.basename(command[0]) == "xvfb-run":
        command = [command[0], "-n", "$((100 * (SLOT + 2)))"] + command[1:]
        quoted = " ".join(a if a.startswith("$((") else shlex.quote(a) for a in command)
    else:
        quoted = " ".join(shlex.quote(a) for a in command)
    lines.append("exec timeout %d %s" % (int(float(props.get("TIMEOUT", 600))), quoted))
    path = os.path.join(work, "run-" + test["name"] + ".sh")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    os.chmod(path, 0o755)
    chosen.append(test["name"])
with open(os.path.join(work, "chosen"), "w") as out:
    out.write("\n".join(chosen) + "\n")
EOF
mapfile -t chosen <"$work/chosen"
if [ "${#chosen[@]}" -eq 0 ] || [ -z "${chosen[0]}" ]; then
  echo "no test to run" >&2
  exit 2
fi

# Every run of every program, the programs taking turns, so that a fault of
# any of them shows early.
jobs=()
for ((run = 1; run <= runs; ++run)); do
  for name in "${chosen[@]}"; do jobs+=("$name $run"); done
done
echo "${#chosen[@]} programs, $runs runs each, 2 at a time beside $(nproc) busy loops ($build)"

for ((i = 0; i < $(nproc); ++i)); do
  (while :; do :; done) &
  loads+=($!)
done

# Slot s runs jobs s, s+2, s+4 ...; a failure is printed whole, under a lock,
# so that two logs do not mix.
slot() {
  local s=$1 i name run log status
  for ((i = s; i < ${#jobs[@]}; i += 2)); do
    read -r name run <<<"${jobs[i]}"
    log="$work/$name.$run.log"
    status=0
    SLOT=$s "$work/run-$name.sh" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "$name" >>"$work/failed.$s"
      {
        flock 9
        echo "=== FAILED: $name, run $run, status $status ==="
        cat "$log"
        echo "=== end of $name, run $run ==="
      } 9>"$work/print.lock"
    fi
    echo "$name" >>"$work/done.$s"
    rm -f "$log"
  done
}
slot 0 &
slots+=($!)
slot 1 &
slots+=($!)
wait "${slots[@]}"
slots=()

total=0
echo
printf '%-32s %6s %9s\n' program runs failures
for name in "${chosen[@]}"; do
  done_runs=$(cat "$work"/done.* 2>/dev/null | grep -cx -- "$name" || true)
  failures=$(cat "$work"/failed.* 2>/dev/null | grep -cx -- "$name" || true)
  total=$((total + failures))
  printf '%-32s %6d %9d\n' "$name" "$done_runs" "$failures"
done
[ "$total" -eq 0 ]
