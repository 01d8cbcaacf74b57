// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_ABOUT_DIALOG_H
#define GLIDEPATH_WINDOW_ABOUT_DIALOG_H

#include "window/base/zl_fixed_dialog_base.h"

class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;

/// The About box: product name and version, the rights notice, a link to
/// the product support page and, in small print, the device library in use,
/// on the skinned fixed dialog.
class AboutDialog : public ZLFixedDialogBase {
 public:
  /// Takes ownership of the four bitmaps; any may be null.
  AboutDialog(wxBitmap* background, wxBitmap* close_normal, wxBitmap* close_hover,
              wxBitmap* close_pressed, wxWindow* parent, wxWindowID id, const wxString& title);

  wxStaticText* product_text() const { return product_text_; }
  wxStaticText* rights_text() const { return rights_text_; }
  wxHyperlinkCtrl* support_link() const { return support_link_; }
  /// The details line: the libimobiledevice in use.
  wxStaticText* library_text() const { return library_text_; }
  /// The support page of the URL file; empty when it names none.
  const wxString& support_url() const { return support_url_; }

  /// "Copyright © <year> Ardentix. All rights reserved." in the current language.
  static wxString RightsNotice();

 private:
  void OnLinkClicked(wxHyperlinkEvent& event);
  void CentreAt(wxWindow* child, int y);

  wxStaticText* product_text_ = nullptr;
  wxStaticText* rights_text_ = nullptr;
  wxHyperlinkCtrl* support_link_ = nullptr;
  wxStaticText* library_text_ = nullptr;
  wxString support_url_;
};

#endif
