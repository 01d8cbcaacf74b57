// SPDX-License-Identifier: GPL-3.0-or-later
// The account of an export that failed in part, was skipped in part or
// ended early: counts with their reasons, bytes and time, and the failures
// as a list the user can select and copy. It takes the place of the
// completion question, and offers the export folder the same way.
#ifndef GLIDEPATH_WINDOW_EXPORT_REPORT_DIALOG_H
#define GLIDEPATH_WINDOW_EXPORT_REPORT_DIALOG_H

#include <wx/dialog.h>

#include "core/export/export_engine.h"

class wxStaticText;
class wxTextCtrl;

/// The modal result is wxID_OPEN when the user asks for the export folder,
/// wxID_CLOSE otherwise.
class ExportReportDialog : public wxDialog {
 public:
  /// `can_open`: the export folder exists, so it can be offered.
  ExportReportDialog(wxWindow* parent, const ExportSummary& summary, bool can_open);

  /// What stopped the export, or that it finished, and the counts.
  wxString summary_text() const;
  /// The failures, one per line; null when nothing failed.
  wxTextCtrl* failure_list() const { return failure_list_; }
  /// Everything the dialog says, as the Copy button puts it on the clipboard.
  wxString report_text() const;

  /// Puts a text on the clipboard; tests take its place.
  using TextCopier = void (*)(const wxString& text);
  static TextCopier copy_text_;

 private:
  void OnCopy(wxCommandEvent& event);
  void OnOpen(wxCommandEvent& event);
  void OnCloseButton(wxCommandEvent& event);

  wxStaticText* summary_ = nullptr;
  wxTextCtrl* failure_list_ = nullptr;
};

/// The first line of an export's account: what stopped it, or that some
/// files failed, or that it finished.
wxString ExportHeadline(const ExportSummary& summary);

#endif
