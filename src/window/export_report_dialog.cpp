// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/export_report_dialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// Wide enough for a path below the export folder on one line.
constexpr int kListWidth = 520;
// Multiplied by the character height to give the list's least height: at 16 pixels a line, 128
// pixels.
constexpr int kListLines = 8;

// The locker opens the clipboard and closes it again on return; if it can't be opened, the text is
// not copied. The clipboard takes ownership of the data object, so it must not be deleted here.
void CopyToClipboard(const wxString& text) {
  wxClipboardLocker lock;
  if (!!lock) wxTheClipboard->SetData(new wxTextDataObject(text));
}

}  // namespace

// One pointer shared by all dialogs of this class. OnCopy calls it without a null test, and a
// replacement stays in force until another is set.
ExportReportDialog::TextCopier ExportReportDialog::copy_text_ = CopyToClipboard;

// An early end outranks failures: kDiskFull with 3 failed files gives the disk message, while
// kCompleted with 3 gives "Some files could not be exported." There is no default case, so
// compilers can warn when a new ExportEnd value is not handled.
wxString ExportHeadline(const ExportSummary& summary) {
  switch (summary.end) {
    case ExportEnd::kDiskFull:
      return _("The disk is full. The export has stopped.");
    case ExportEnd::kDeviceGone:
      return _("The device was unplugged. The export has stopped.");
    case ExportEnd::kStopped:
      return _("The export was stopped.");
    case ExportEnd::kReadOnly:
      return _("The export folder is on a read-only disk. The export has stopped.");
    case ExportEnd::kNotAFolder:
      return _("The export folder's path leads to a file, not a folder. The export has stopped.");
    case ExportEnd::kNoPermission:
      return _("Writing into the export folder is not permitted. The export has stopped.");
    case ExportEnd::kCompleted:
      break;
  }
  return summary.failed > 0 ? _("Some files could not be exported.") : _("Export finished.");
}

// The summary is read only during construction. Its texts are copied into the controls, so it need
// not outlive this call.
ExportReportDialog::ExportReportDialog(wxWindow* parent, const ExportSummary& summary,
                                       bool can_open)
    : wxDialog(parent, wxID_ANY, _("Export report"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog") {
  wxString text =
      ExportHeadline(summary) + "\n\n" + ExportReportCounts(summary.exported, summary.report);
  if (summary.not_tried > 0)
    text += "\n" + wxString::Format(_("Not tried: %d."), summary.not_tried);
  summary_ = new wxStaticText(this, wxID_ANY, text);

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(summary_, 0, wxLEFT | wxRIGHT | wxTOP, 20);
  if (!summary.report.failures.empty()) {
    content->AddSpacer(15);
    content->Add(new wxStaticText(this, wxID_ANY, _("Files that could not be exported:")), 0,
                 wxLEFT | wxRIGHT, 20);
    content->AddSpacer(5);
    // Made only when there are failures; otherwise the pointer stays null, which report_text tests
    // for. Without wrapping, each line of the text stays one line on screen and long ones scroll
    // sideways.
    failure_list_ =
        new wxTextCtrl(this, wxID_ANY, ExportReportFailures(summary.report), wxDefaultPosition,
                       wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    failure_list_->SetMinSize(wxSize(kListWidth, failure_list_->GetCharHeight() * kListLines));
    // Proportion 1 gives the list the extra height when the dialog is enlarged.
    content->Add(failure_list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 20);
  }
  // A failed save is reported even if a file name is set. With neither, the dialog says nothing
  // about a saved report.
  if (summary.report.file_failed) {
    content->AddSpacer(10);
    content->Add(new wxStaticText(this, wxID_ANY,
                                  _("This report could not be saved in the export folder: copy it "
                                    "from here to keep it.")),
                 0, wxLEFT | wxRIGHT, 20);
  } else if (!summary.report.file.empty()) {
    // The name is held as UTF-8. Only the part after the last slash is shown below: "a/b.txt"
    // becomes "b.txt", and a name without a slash stays whole.
    const wxString file = wxString::FromUTF8(summary.report.file);
    content->AddSpacer(10);
    // TRANSLATORS: %s is the name of the report file in the export folder.
    content->Add(new wxStaticText(this, wxID_ANY,
                                  wxString::Format(_("This report is also in the export folder as "
                                                     "\"%s\"."),
                                                   file.AfterLast('/'))),
                 0, wxLEFT | wxRIGHT, 20);
  }

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_COPY, _("Copy")));
  // The stretch keeps Copy at the left and pushes the other buttons right; the fixed spacer holds
  // them apart even at the smallest width.
  buttons->AddStretchSpacer(1);
  buttons->AddSpacer(20);
  if (can_open) buttons->Add(new wxButton(this, wxID_OPEN, _("Open Export Folder")), 0, wxRIGHT, 5);
  auto* close = new wxButton(this, wxID_CLOSE, _("Close"));
  close->SetDefault();
  buttons->Add(close);
  content->AddSpacer(20);
  content->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 20);
  // Escape and the title bar's close box now act as the Close button, so they too end with
  // wxID_CLOSE rather than wxID_CANCEL.
  SetEscapeId(wxID_CLOSE);
  SetSizerAndFit(content);

  Bind(wxEVT_BUTTON, &ExportReportDialog::OnCopy, this, wxID_COPY);
  // Bound by id, so this can stand even when can_open is false and no such button exists.
  Bind(wxEVT_BUTTON, &ExportReportDialog::OnOpen, this, wxID_OPEN);
  Bind(wxEVT_BUTTON, &ExportReportDialog::OnCloseButton, this, wxID_CLOSE);
}

wxString ExportReportDialog::summary_text() const { return summary_->GetLabel(); }

// Read back from the controls, so the copied text matches what they show; a blank line parts the
// counts from the failures.
wxString ExportReportDialog::report_text() const {
  wxString text = summary_text();
  if (failure_list_ != nullptr) text += "\n\n" + failure_list_->GetValue();
  return text;
}

void ExportReportDialog::OnCopy(wxCommandEvent&) { copy_text_(report_text()); }

// Only ends the dialog; opening the folder is left to the caller, which learns of the wish from
// the modal result.
void ExportReportDialog::OnOpen(wxCommandEvent&) { EndModal(wxID_OPEN); }

void ExportReportDialog::OnCloseButton(wxCommandEvent&) { EndModal(wxID_CLOSE); }
