#include "window/status_bar.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/domain/domain_face.h"

StatusBar::StatusBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  hint_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                           "staticText");
  hint_->SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_ROMAN)));
  hint_->SetForegroundColour(DomainFace::GetColour("/face/status/textcolour", *wxWHITE));
  sizer->AddSpacer(10);
  sizer->Add(hint_, 0, wxALIGN_CENTER_VERTICAL);
  SetSizer(sizer);
}

void StatusBar::SetStatusText(const wxString& text) {
  hint_->SetLabel(text);
  Layout();
}
