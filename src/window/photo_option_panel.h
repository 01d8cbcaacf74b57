// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog's camera roll choices: hidden photos, Live Photos,
// HEIC conversion and edited versions.
#ifndef GLIDEPATH_WINDOW_PHOTO_OPTION_PANEL_H
#define GLIDEPATH_WINDOW_PHOTO_OPTION_PANEL_H

#include <wx/panel.h>

struct OptionConfig;
class wxCheckBox;
class wxRadioBox;

class PhotoOptionPanel : public wxPanel {
 public:
  explicit PhotoOptionPanel(wxWindow* parent);

  void Load(const OptionConfig& options);
  void Store(OptionConfig* options) const;

  wxCheckBox* show_hidden_check_box() const { return show_hidden_; }
  wxCheckBox* live_still_check_box() const { return live_still_; }
  wxCheckBox* convert_heic_check_box() const { return convert_heic_; }
  wxRadioBox* edited_radio_box() const { return edited_; }

 private:
  wxCheckBox* show_hidden_ = nullptr;
  wxCheckBox* live_still_ = nullptr;
  wxCheckBox* convert_heic_ = nullptr;
  wxRadioBox* edited_ = nullptr;
};

#endif
