// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/file_exist_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/category.h"
#include "core/domain/option_data.h"

FileExistDialog::FileExistDialog(wxWindow* parent, int id, const wxString& title,
                                 const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxCAPTION | wxCLOSE_BOX, "dialog") {
  message_text_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  apply_to_all_check_box_ = new wxCheckBox(this, kApplyToAllCheckBoxId, _("Apply to all"));
  // Each button as wide as its label needs: translations differ in length.
  auto* skip = new wxButton(this, kSkipButtonId, _("Skip"));
  auto* replace = new wxButton(this, kReplaceButtonId, _("Replace"));
  auto* rename = new wxButton(this, kRenameButtonId, _("Rename"));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(apply_to_all_check_box_, 0, wxALIGN_CENTER_VERTICAL);
  buttons->AddStretchSpacer(1);
  buttons->AddSpacer(20);
  for (wxButton* button : {skip, replace, rename}) buttons->Add(button, 0, wxLEFT, 5);
  // Enter keeps the file there (the first and safest answer); Escape is the
  // close box: this one file skipped, nothing remembered.
  skip->SetDefault();
  skip->SetFocus();
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      EndModal(wxID_CANCEL);
      return;
    }
    event.Skip();
  });

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(message_text_, 0, wxALL, 20);
  content->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 20);
  SetSizerAndFit(content);
}

namespace {
// Room beside the path for the quotation marks around it.
constexpr int kPathWidth = FileExistDialog::kMessageWidth - 40;
}  // namespace

void FileExistDialog::ZLSetMessage(const wxString& path) {
  // A path has no blanks to wrap at: it is shortened in the middle to one
  // line, and the whole question wrapped around it. The tip shows it whole.
  const wxString shown =
      wxControl::Ellipsize(path, wxClientDC(message_text_), wxELLIPSIZE_MIDDLE, kPathWidth);
  message_text_->SetLabel(_("This file or directory \"") + shown + _("\" already exists."));
  message_text_->Wrap(kMessageWidth);
  message_text_->SetToolTip(path);
  GetSizer()->SetSizeHints(this);
  Fit();
}

bool FileExistDialog::apply_to_all() const { return apply_to_all_check_box_->GetValue(); }

void FileExistDialog::OnSkipButtonClicked(wxCommandEvent&) { EndModal(kCopyRuleSkip); }

void FileExistDialog::OnReplaceButtonClicked(wxCommandEvent&) { EndModal(kCopyRuleReplace); }

void FileExistDialog::OnRenameButtonClicked(wxCommandEvent&) { EndModal(kCopyRuleRename); }

void FileExistDialog::OnClose(wxCloseEvent& event) {
  // The toolkit's own handling ends the modal loop with wxID_CANCEL.
  event.Skip();
}

// clang-format off
wxBEGIN_EVENT_TABLE(FileExistDialog, wxDialog)
  EVT_BUTTON(kSkipButtonId, FileExistDialog::OnSkipButtonClicked)
  EVT_BUTTON(kReplaceButtonId, FileExistDialog::OnReplaceButtonClicked)
  EVT_BUTTON(kRenameButtonId, FileExistDialog::OnRenameButtonClicked)
  EVT_CLOSE(FileExistDialog::OnClose)
wxEND_EVENT_TABLE()
