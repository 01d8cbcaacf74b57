// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/about_dialog.h"

#include <glidepath/usb_stack.h>
#include <wx/hyperlink.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "core/domain/domain_face.h"
#include "core/domain/domain_option.h"
#include "core/util/string_util.h"
#include "core/util/zl_app_path.h"

namespace {

constexpr int kProductTop = 160;
constexpr int kRightsTop = 188;
constexpr int kLinkTop = 220;
constexpr int kDetailsTop = 246;

// The texts sit on the light lower part of the background.
wxColour TextColour() {
  return DomainFace::GetColour("/face/dialog/textcolour", wxColour(0x1e, 0x2a, 0x3a));
}
const wxColour kDetailsColour(0x5a, 0x66, 0x76);

wxFont BoldFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold(); }

// Gives a control a new font and the size its text needs in it. GTK measures
// a new font only once the window is shown, so the size is worked out from
// the text itself; what the control adds around its text is kept.
void SetFontAndFit(wxWindow* control, const wxFont& font) {
  const wxString label = control->GetLabel();
  const wxSize frame = control->GetBestSize() - control->GetTextExtent(label);
  control->SetFont(font);
  control->SetSize(control->GetTextExtent(label) + frame);
}

}  // namespace

AboutDialog::AboutDialog(wxBitmap* background, wxBitmap* close_normal, wxBitmap* close_hover,
                         wxBitmap* close_pressed, wxWindow* parent, wxWindowID id,
                         const wxString& title)
    : ZLFixedDialogBase(background, close_normal, close_hover, close_pressed, parent, id, title,
                        wxDefaultPosition, true, 12.0, wxPoint(10, 5), wxPoint(10, 6)) {
  product_text_ =
      new wxStaticText(this, wxID_ANY, ZLAppPath::GetProductAlias() + " " + GLIDEPATH_VERSION,
                       wxDefaultPosition, wxDefaultSize, 0, "staticText");
  SetFontAndFit(product_text_, BoldFont());
  product_text_->SetForegroundColour(TextColour());
  CentreAt(product_text_, kProductTop);

  rights_text_ = new wxStaticText(this, wxID_ANY, RightsNotice(), wxDefaultPosition, wxDefaultSize,
                                  0, "staticText");
  rights_text_->SetForegroundColour(TextColour());
  CentreAt(rights_text_, kRightsTop);

  support_url_ = DomainOption(ZLAppPath::GetUrlFilePath()).entry(DomainOption::kSupportPage);
  support_link_ =
      new wxHyperlinkCtrl(this, wxID_ANY, _("Product Support Page"), support_url_,
                          wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
  SetFontAndFit(support_link_, BoldFont());
  CentreAt(support_link_, kLinkTop);
  support_link_->Bind(wxEVT_HYPERLINK, &AboutDialog::OnLinkClicked, this);

  library_text_ = new wxStaticText(
      this, wxID_ANY,
      // TRANSLATORS: %s names a library and its version, such as "libimobiledevice 1.3.0".
      wxString::Format(_("USB devices through %s"),
                       wxString::FromUTF8(glidepath::UsbLibraryVersionText())),
      wxDefaultPosition, wxDefaultSize, 0, "staticText");
  SetFontAndFit(library_text_, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
  library_text_->SetForegroundColour(kDetailsColour);
  CentreAt(library_text_, kDetailsTop);
}

wxString AboutDialog::RightsNotice() {
  // The lead-in and the closing words are translated; the sign, the year and
  // the maker's name are not.
  return _("Copyright") + wxString(L" \u00a9 ") + StringUtil::GetCompileYear() + " " +
         ZLAppPath::GetCorporation() + ". " + _("All rights reserved.");
}

void AboutDialog::CentreAt(wxWindow* child, int y) {
  child->Move((GetClientSize().x - child->GetSize().x) / 2, y);
}

void AboutDialog::OnLinkClicked(wxHyperlinkEvent&) {
  // The control puts its label in place of an empty address; without a
  // support address in the URL file the link leads nowhere.
  if (!support_url_.empty()) wxLaunchDefaultBrowser(support_url_);
}
