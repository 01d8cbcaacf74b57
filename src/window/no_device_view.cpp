// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/no_device_view.h"

#include <utility>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "window/image_util.h"

namespace {

// The texts' distance from the view's left edge; kept on the right too.
constexpr int kTextMargin = 40;

}  // namespace

// The base window is made in two steps: it is default-constructed and then Create gives it a
// native window, which the children need as their parent. The view takes ownership of
// `background`, which may be null.
NoDeviceView::NoDeviceView(wxBitmap* background, wxWindow* parent, wxWindowID id,
                           const wxPoint& pos, const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddSpacer(40);
  title_text_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  title_text_->SetFont(wxFont(30, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  sizer->Add(title_text_, 0, wxEXPAND | wxLEFT, 40);
  sizer->AddSpacer(20);
  picture_ = new wxStaticBitmap(
      this, wxID_ANY, ImageUtil::GetBitmapBundle("image/client/getting-started/not_connect.png"));
  sizer->Add(picture_, 0, wxEXPAND | wxLEFT, 40);
  sizer->AddSpacer(20);
  instruction_text_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  instruction_text_->SetFont(
      wxFont(12, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  sizer->Add(instruction_text_, 0, wxEXPAND | wxLEFT, kTextMargin);
  sizer->AddStretchSpacer(1);
  sizer->Add(
      new wxStaticBitmap(this, wxID_ANY,
                         ImageUtil::GetBitmapBundle("image/client/getting-started/cable.png")),
      0, wxALIGN_RIGHT | wxRIGHT, 25);
  SetSizer(sizer);
  // Needs all three controls, since SetupString uses them without a null check; the size handler
  // is bound last for the same reason.
  SetupString();
  Bind(wxEVT_SIZE, &NoDeviceView::OnSize, this);
}

// Frees the bitmap handed to the constructor, so the caller must neither delete it nor pass one on
// the stack. The child controls are destroyed by wxWidgets.
NoDeviceView::~NoDeviceView() { delete background_; }

// Rebuilds everything visible from `detecting_`, `notice_` and the current width. The setters and
// the size handler only change state and call this, so it must give the same result however often
// it runs.
void NoDeviceView::SetupString() {
  title_text_->SetLabel(detecting_ ? _("Detecting ...") : _("Getting Started"));
  instruction_text_->Show(!detecting_);
  picture_->Show(!detecting_);
  // The whole text is set again each time because Wrap puts line breaks into the label itself;
  // wrapping an already wrapped label would keep the breaks of the old width.
  instruction_text_->SetLabel(notice_
                                  ? notice_()
                                  : _("No device detected! Please try the following:\n\n"
                                      " 1. Connect the device to this computer with its cable.\n"
                                      " 2. Unlock the device and, if it asks, tap \"Trust\".\n"
                                      " 3. Make sure usbmuxd is installed and running.\n"
                                      " 4. Press Refresh to look again.\n"));
  // Long notices wrap within the view, whatever its width.
  wrapped_width_ = GetClientSize().x;
  // A client width of 500 wraps at 420, leaving 40 on either side. At 80 or less no room is left
  // for text, as before the first real layout, so the label stays unwrapped.
  if (wrapped_width_ > kTextMargin * 2) instruction_text_->Wrap(wrapped_width_ - kTextMargin * 2);
  Layout();
}

void NoDeviceView::OnSize(wxSizeEvent& event) {
  // Only a new width changes the wrapping. Going from 500x400 to 500x600 skips the rebuild, and
  // Skip lets the sizer do its layout.
  if (GetClientSize().x != wrapped_width_) SetupString();
  event.Skip();
}

// The function is kept and called again on each rebuild, a width change included, so whatever it
// captures must live as long as it is set here.
void NoDeviceView::ZLShowNotice(std::function<wxString()> notice) {
  notice_ = std::move(notice);
  SetupString();
}

void NoDeviceView::ChangeLanguage() {
  SetupString();
  Refresh(true);
}

void NoDeviceView::ZLShowDetecting(bool detecting) {
  // Repeated calls with the same state return before relabelling and repainting.
  if (detecting == detecting_) return;
  detecting_ = detecting;
  SetupString();
  Refresh(true);
}

wxString NoDeviceView::title() const { return title_text_->GetLabel(); }
