// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_APP_CLIENT_H
#define GLIDEPATH_APP_CLIENT_H

#include <wx/splitter.h>

/// The client area: the navigation pane beside the content pane.
class Client : public wxSplitterWindow {
 public:
  Client(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

 private:
  wxDECLARE_EVENT_TABLE();
};

#endif
