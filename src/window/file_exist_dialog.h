// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_FILE_EXIST_DIALOG_H
#define GLIDEPATH_WINDOW_FILE_EXIST_DIALOG_H

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxStaticText;

/// Asks what to do with a file whose name is taken in the export folder:
/// Skip, Replace or Rename, optionally for the rest of the export. The modal
/// result is the chosen copy rule; the close box or Escape give wxID_CANCEL,
/// which skips this one file and remembers nothing.
class FileExistDialog : public wxDialog {
 public:
  FileExistDialog(wxWindow* parent, int id, const wxString& title,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  /// Shows the question for `path`, shortened in the middle when it would
  /// not fit, and fits the dialog around it.
  void ZLSetMessage(const wxString& path);
  /// Whether "Apply to all" is ticked.
  bool apply_to_all() const;

  wxStaticText* message_text() const { return message_text_; }
  wxCheckBox* apply_to_all_check_box() const { return apply_to_all_check_box_; }

  /// Widest a line of the question may be, in pixels.
  static constexpr int kMessageWidth = 460;

 private:
  void OnSkipButtonClicked(wxCommandEvent& event);
  void OnReplaceButtonClicked(wxCommandEvent& event);
  void OnRenameButtonClicked(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxStaticText* message_text_ = nullptr;
  wxCheckBox* apply_to_all_check_box_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

#endif
