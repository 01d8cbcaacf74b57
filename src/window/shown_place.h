// SPDX-License-Identifier: GPL-3.0-or-later
// What the navigation pane shows, kept across a detection that the user did
// not ask for, so that the same device and node come back afterwards.
#ifndef GLIDEPATH_WINDOW_SHOWN_PLACE_H
#define GLIDEPATH_WINDOW_SHOWN_PLACE_H

#include <cstdint>

#include <wx/string.h>

class wxComboBox;
class wxEvtHandler;
class wxTreeCtrl;

/// The selected device, by its record's type and identifier (names may be
/// shared), and the selected node, by its kind and, for a book collection
/// or a playlist, its name. Nothing borrowed from the records.
struct ShownPlace {
  wxString device_type;
  wxString device_id;
  int32_t kind = -1;
  wxString group;

  bool empty() const { return device_id.empty(); }
};

ShownPlace CurrentPlace(wxComboBox* devices, wxTreeCtrl* tree);

/// Selects the place's device, through the selector's selection event sent
/// to `pane`, then its node when the device still has it. False, with
/// nothing changed, when the device is no longer listed.
bool ShowPlace(const ShownPlace& place, wxComboBox* devices, wxTreeCtrl* tree, wxEvtHandler* pane);

#endif
