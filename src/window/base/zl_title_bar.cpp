#include "window/base/zl_title_bar.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "window/base/zl_resizable_frame_base.h"

ZLTitleBar::ZLTitleBar(wxWindow* parent, const wxString& title)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 20)) {
  SetBackgroundColour(wxColour(0x1e, 0x2a, 0x3a));
  auto* text = new wxStaticText(this, wxID_ANY, title);
  text->SetForegroundColour(*wxWHITE);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  SetSizer(sizer);
}

ZLTitleBar* ZLTitleBar::CreateMainTitleBar(ZLResizableFrameBase* frame, const wxString& title) {
  return new ZLTitleBar(frame, title);
}
