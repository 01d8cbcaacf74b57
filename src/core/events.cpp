#include "core/events.h"

wxDEFINE_EVENT(wxEVT_CHECK_FOR_UPDATE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_SELECT_LANGUAGE, wxCommandEvent);
