#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and starts it on the demo devices: a phone and an iPod
# classic in disk mode. Extra arguments go to the program (for example
# another --device FOLDER).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$build/stage/bin/glidepath" --device "$build/demo-device" --device "$build/demo-ipod" "$@"
