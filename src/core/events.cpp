// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/events.h"

// Allocates the run-time type numbers of the header's two command events.
wxDEFINE_EVENT(wxEVT_CHECK_FOR_UPDATE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_SELECT_LANGUAGE, wxCommandEvent);
