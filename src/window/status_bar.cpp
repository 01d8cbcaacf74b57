// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/status_bar.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/domain/domain_face.h"

// Lays out a hint, a task line and a Cancel button in one row, the last two hidden until a task is
// shown. ShowTask stores a borrowed handler and a command id, a click on the button becomes a
// button event with that id sent to the handler, and HideTask forgets the handler. Each change of
// text or visibility is followed by Layout, because the row's widths depend on both.
StatusBar::StatusBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  const wxFont font(wxFontInfo(12).Family(wxFONTFAMILY_ROMAN));
  hint_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                           "staticText");
  hint_->SetFont(font);
  hint_->SetForegroundColour(DomainFace::GetColour("/face/status/textcolour", *wxWHITE));
  task_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxST_ELLIPSIZE_END, "taskText");
  task_->SetFont(font);
  task_->SetForegroundColour(hint_->GetForegroundColour());
  // Small enough for the strip's height.
  cancel_button_ = new wxButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT, wxDefaultValidator, "cancelButton");
  cancel_button_->SetFont(wxFont(wxFontInfo(9)));
  cancel_button_->Bind(wxEVT_BUTTON, &StatusBar::OnCancel, this);
  sizer->AddSpacer(10);
  sizer->Add(hint_, 0, wxALIGN_CENTER_VERTICAL);
  sizer->AddSpacer(20);
  // Proportion 1 hands the task line the spare width, which keeps the button at the right edge.
  sizer->Add(task_, 1, wxALIGN_CENTER_VERTICAL);
  sizer->Add(cancel_button_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
  SetSizer(sizer);
  task_->Hide();
  cancel_button_->Hide();
}

void StatusBar::SetStatusText(const wxString& text) {
  hint_->SetLabel(text);
  Layout();
}

void StatusBar::ShowTask(const wxString& text, wxEvtHandler* handler, int cancel_id) {
  // A second call replaces the first task: its handler is forgotten without receiving a cancel
  // event.
  task_handler_ = handler;
  cancel_id_ = cancel_id;
  task_->SetLabel(text);
  // The tooltip holds the whole text, since the label is cut with an ellipsis when it is too wide.
  task_->SetToolTip(text);
  cancel_button_->SetLabel(_("Cancel"));
  task_->Show();
  cancel_button_->Show();
  Layout();
}

void StatusBar::HideTask() {
  task_handler_ = nullptr;
  task_->Hide();
  cancel_button_->Hide();
  Layout();
}

void StatusBar::OnCancel(wxCommandEvent&) {
  if (task_handler_ == nullptr) return;
  wxCommandEvent cancel(wxEVT_BUTTON, cancel_id_);
  // The handler may call HideTask from inside this event; no task field is read after it.
  task_handler_->ProcessEvent(cancel);
}
