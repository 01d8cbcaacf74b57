// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_OPTION_DIALOG_H
#define GLIDEPATH_WINDOW_OPTION_DIALOG_H

#include <wx/dialog.h>

#include "core/category.h"

class ExportPatternPanel;
class PhotoOptionPanel;
class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

/// Edits the export settings; OK stores them and saves the options file,
/// Cancel and the close box discard every change.
class OptionDialog : public wxDialog {
 public:
  OptionDialog(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~OptionDialog() override;

  /// Asks for a folder, starting at `*path`; true with the choice in `*path`
  /// when the user confirms. The folder chooser by default; tests answer in
  /// its place.
  using FolderChooser = bool (*)(wxWindow* parent, const wxString& message, wxString* path);
  static FolderChooser choose_folder_;

  wxCheckBox* only_new_check_box() const { return only_new_check_box_; }
  PhotoOptionPanel* photo_panel() const { return photo_panel_; }
  wxCheckBox* write_tags_check_box() const { return write_tags_check_box_; }

 private:
  void OnInitDialog(wxInitDialogEvent& event);
  void OnOKClicked(wxCommandEvent& event);
  void OnCancelClicked(wxCommandEvent& event);
  void OnChangeFolderClicked(wxCommandEvent& event);

  /// The text control of a folder row, one per category in table order.
  wxTextCtrl* path_text(int row) const;

  static wxTextCtrl* OptionDialog::*const kPathTexts[kCategoryCount];

  wxCheckBox* select_folder_check_box_ = nullptr;
  wxCheckBox* show_finished_check_box_ = nullptr;
  wxRadioBox* copy_rule_radio_box_ = nullptr;
  wxTextCtrl* music_path_text_ = nullptr;
  wxTextCtrl* movie_path_text_ = nullptr;
  wxTextCtrl* tv_show_path_text_ = nullptr;
  wxTextCtrl* podcast_path_text_ = nullptr;
  wxTextCtrl* audiobook_path_text_ = nullptr;
  wxTextCtrl* book_path_text_ = nullptr;
  wxTextCtrl* ringtone_path_text_ = nullptr;
  wxTextCtrl* playlist_path_text_ = nullptr;
  wxTextCtrl* voice_memo_path_text_ = nullptr;
  wxTextCtrl* camera_roll_path_text_ = nullptr;
  wxTextCtrl* photo_path_text_ = nullptr;
  ExportPatternPanel* pattern_panel_ = nullptr;
  PhotoOptionPanel* photo_panel_ = nullptr;
  wxCheckBox* only_new_check_box_ = nullptr;
  wxCheckBox* write_tags_check_box_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

#endif
