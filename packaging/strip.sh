#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# strip as Debian strips programs: also the compiler's .comment and .note sections, which
# nothing reads at run time. The package build names it as CMAKE_STRIP.
exec strip --remove-section=.comment --remove-section=.note "$@"
