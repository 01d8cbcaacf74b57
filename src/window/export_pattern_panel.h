// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog's folder and name patterns, each with a line that shows
// what it makes of an example item while the user types.
#ifndef GLIDEPATH_WINDOW_EXPORT_PATTERN_PANEL_H
#define GLIDEPATH_WINDOW_EXPORT_PATTERN_PANEL_H

#include <wx/panel.h>

struct OptionConfig;
class wxStaticText;
class wxTextCtrl;

class ExportPatternPanel : public wxPanel {
 public:
  explicit ExportPatternPanel(wxWindow* parent);

  void Load(const OptionConfig& options);
  /// "" when every pattern can be used, else what is wrong with the first
  /// that cannot; that pattern's field then has the focus.
  wxString Check();
  void Store(OptionConfig* options) const;

 private:
  void OnText(wxCommandEvent& event);
  void ShowPreviews();

  wxTextCtrl* music_folder_text_ = nullptr;
  wxTextCtrl* music_name_text_ = nullptr;
  wxTextCtrl* picture_folder_text_ = nullptr;
  wxStaticText* music_preview_ = nullptr;
  wxStaticText* picture_preview_ = nullptr;
};

#endif
