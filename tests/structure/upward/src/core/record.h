// SPDX-License-Identifier: GPL-3.0-or-later
// A core header that reaches up into the windows: the check must refuse it.
#include "window/pane.h"
