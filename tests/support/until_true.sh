# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the test scripts that wait for what a program shows or leaves behind.

# Runs COMMAND until it succeeds, for at most SECONDS; false when it never did.
until_true() {
  seconds=$1
  shift
  deadline=$(($(date +%s) + seconds))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
