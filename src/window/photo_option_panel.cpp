// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/photo_option_panel.h"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "core/domain/option_data.h"

// Builds the camera roll group of check boxes and a radio box, and copies their state from and to
// an OptionConfig. Nothing is written to the options until Store is called, so the caller can
// discard changes by not calling it.
PhotoOptionPanel::PhotoOptionPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Camera Roll"));
  wxWindow* owner = box->GetStaticBox();
  show_hidden_ = new wxCheckBox(owner, wxID_ANY, _("Show hidden photos"));
  live_still_ = new wxCheckBox(owner, wxID_ANY, _("Export Live Photos as still only"));
  convert_heic_ = new wxCheckBox(owner, wxID_ANY, _("Convert HEIC photos to JPEG"));
  for (wxCheckBox* check : {show_hidden_, live_still_, convert_heic_}) {
    box->Add(check, 0, wxALL, 5);
  }
  // The order matters: Load and Store use the button's index directly as `edited_versions`, from
  // kEditedOriginal to kEditedBoth.
  const wxString versions[] = {_("Original"), _("Edited"), _("Both")};
  edited_ =
      new wxRadioBox(owner, wxID_ANY, _("Export edited versions"), wxDefaultPosition, wxDefaultSize,
                     WXSIZEOF(versions), versions, WXSIZEOF(versions), wxRA_SPECIFY_COLS);
  box->Add(edited_, 0, wxALL, 5);
  SetSizer(box);
}

void PhotoOptionPanel::Load(const OptionConfig& options) {
  show_hidden_->SetValue(options.show_hidden);
  live_still_->SetValue(options.live_still);
  convert_heic_->SetValue(options.convert_heic);
  // A value outside the range, as from a damaged options file, leaves the current selection alone
  // instead of passing a bad index to the radio box.
  if (options.edited_versions >= kEditedOriginal && options.edited_versions <= kEditedBoth) {
    edited_->SetSelection(options.edited_versions);
  }
}

void PhotoOptionPanel::Store(OptionConfig* options) const {
  options->show_hidden = show_hidden_->GetValue();
  options->live_still = live_still_->GetValue();
  options->convert_heic = convert_heic_->GetValue();
  options->edited_versions = edited_->GetSelection();
}
