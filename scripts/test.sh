#!/usr/bin/env bash
# Builds everything and runs every test; window tests run under their own
# virtual X server (xvfb-run), started by CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
