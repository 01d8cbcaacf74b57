// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/option_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/domain/option_data.h"
#include "window/export_pattern_panel.h"
#include "window/left_pane.h"
#include "window/photo_option_panel.h"
#include "window/window_registry.h"

namespace {
constexpr int kFieldHeight = 23;

// The label, path and button sizes of a row: at least the layout's own size,
// larger where the theme's controls need more to show their text whole.
wxSize AtLeast(wxWindow* window, int width, int height) {
  // Each dimension is taken separately: asking for 30x23 when the theme needs 26x34 gives 30x34.
  const wxSize best = window->GetBestSize();
  return wxSize(std::max(width, best.x), std::max(height, best.y));
}

// `path` is both the folder the chooser opens at and the result. It is written only on OK, so
// after a cancel it still holds the starting folder.
bool ChooseWithDirDialog(wxWindow* parent, const wxString& message, wxString* path) {
  wxDirDialog chooser(parent, message, *path, wxDD_DEFAULT_STYLE);
  chooser.Centre(wxBOTH);
  if (chooser.ShowModal() != wxID_OK) return false;
  *path = chooser.GetPath();
  return true;
}

}  // namespace

// Static, so one chooser serves every instance; OnChangeFolderClicked calls it through this member
// and never names the dialog function directly.
OptionDialog::FolderChooser OptionDialog::choose_folder_ = ChooseWithDirDialog;

// Builds the controls only. Their values come from OnInitDialog when the dialog is about to be
// shown, and go back to the options in OnOKClicked.
OptionDialog::OptionDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, title, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog") {
  const int side = wxLEFT | wxRIGHT;
  // Folders on the left, name patterns on the right: one tall column would
  // not fit a laptop's screen.
  auto* content = new wxBoxSizer(wxVERTICAL);
  content->AddSpacer(20);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* folders = new wxBoxSizer(wxVERTICAL);

  select_folder_check_box_ =
      new wxCheckBox(this, kSelectFolderCheckBoxId, _("Show select export folder dialog box"));
  folders->Add(select_folder_check_box_, 0, side, 20);
  folders->AddSpacer(10);
  show_finished_check_box_ =
      new wxCheckBox(this, kShowFinishedCheckBoxId, _("Show export finished message box"));
  folders->Add(show_finished_check_box_, 0, side, 20);
  folders->AddSpacer(10);
  only_new_check_box_ = new wxCheckBox(this, wxID_ANY, _("Export only items not exported before"));
  folders->Add(only_new_check_box_, 0, side, 20);
  folders->AddSpacer(10);
  write_tags_check_box_ =
      new wxCheckBox(this, wxID_ANY, _("Write the player's titles and tags into exported songs"));
  folders->Add(write_tags_check_box_, 0, side, 20);
  folders->AddSpacer(20);

  // The position in this array is the value stored as `copy_rule`: 0 asks, 1 renames, 2 replaces,
  // 3 skips. Reordering the entries would change the meaning of settings already saved.
  const wxString rules[] = {_("Ask me"), _("Rename"), _("Replace"), _("Skip")};
  copy_rule_radio_box_ =
      new wxRadioBox(this, kCopyRuleRadioBoxId, _("Copy Rule(if exist)"), wxDefaultPosition,
                     wxDefaultSize, WXSIZEOF(rules), rules, WXSIZEOF(rules), wxRA_SPECIFY_COLS);
  folders->Add(copy_rule_radio_box_, 0, side, 20);
  folders->AddSpacer(20);
  folders->Add(new wxStaticText(this, wxID_ANY, _("Change export folder:")), 0, side, 20);
  folders->AddSpacer(10);

  // Three columns, filled row by row: each category must add exactly a label, a path and a button,
  // or the later rows shift.
  auto* grid = new wxFlexGridSizer(3, 0, 0);
  for (const Category& category : kCategories) {
    auto* label = new wxStaticText(this, wxID_ANY, wxGetTranslation(category.option_label));
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);

    auto* text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY, wxDefaultValidator, "text");
    // Only the height follows the theme; the minimum width stays 220.
    text->SetMinSize(wxSize(220, AtLeast(text, 220, kFieldHeight).y));
    grid->Add(text, 0, side | wxALIGN_CENTER_VERTICAL, 5);
    // Stores the control in the member that belongs to this category, so path_text can find it by
    // the same index later.
    this->*kPathTexts[IndexOf(category)] = text;

    // The id carries the row: OnChangeFolderClicked subtracts kChangeFolderFirstId from it to find
    // the path field, so ids must run in IndexOf order.
    auto* button = new wxButton(this, ChangeFolderId(category), "...", wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
    button->SetMinSize(AtLeast(button, 30, kFieldHeight));
    grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
  }
  folders->Add(grid, 0, side, 20);
  pattern_panel_ = new ExportPatternPanel(this);
  photo_panel_ = new PhotoOptionPanel(this);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(pattern_panel_, 0, wxEXPAND);
  right->AddSpacer(10);
  right->Add(photo_panel_, 0, wxEXPAND);
  columns->Add(folders, 0);
  columns->Add(right, 1, wxRIGHT, 20);
  content->Add(columns, 0, wxEXPAND);
  content->AddSpacer(20);

  auto* buttons = new wxGridSizer(2, 0, 10);
  buttons->Add(new wxButton(this, kOptionCancelId, _("Cancel")));
  auto* ok = new wxButton(this, kOptionOkId, _("OK"));
  ok->SetDefault();
  // Escape and the title bar's close box now act as the Cancel button, which has an id of its own
  // instead of wxID_CANCEL.
  SetEscapeId(kOptionCancelId);
  buttons->Add(ok);
  content->Add(buttons, 0, side | wxALIGN_RIGHT, 20);
  content->AddSpacer(20);

  SetSizer(content);
  // Fit sizes the dialog to its contents, overriding the `size` passed in, and SetSizeHints keeps
  // it from becoming smaller than they need.
  content->Fit(this);
  content->SetSizeHints(this);
}

OptionDialog::~OptionDialog() = default;

// Indexed by IndexOf(category), so the order must match that of the categories, with one entry for
// each. Index 0 is the music field and index 10 the photo field. A new category needs its member
// added here at the same position.
wxTextCtrl* OptionDialog::*const OptionDialog::kPathTexts[] = {
    &OptionDialog::music_path_text_,      &OptionDialog::movie_path_text_,
    &OptionDialog::tv_show_path_text_,    &OptionDialog::podcast_path_text_,
    &OptionDialog::audiobook_path_text_,  &OptionDialog::book_path_text_,
    &OptionDialog::ringtone_path_text_,   &OptionDialog::playlist_path_text_,
    &OptionDialog::voice_memo_path_text_, &OptionDialog::camera_roll_path_text_,
    &OptionDialog::photo_path_text_};

wxTextCtrl* OptionDialog::path_text(int row) const {
  // An index outside the categories gives null. The loops over kCategories pass valid ones and use
  // the result unchecked; the button handler, which works from an event id, checks it.
  return row >= 0 && row < kCategoryCount ? this->*kPathTexts[row] : nullptr;
}

void OptionDialog::OnInitDialog(wxInitDialogEvent&) {
  const OptionConfig& data = OptionData::data_;
  select_folder_check_box_->SetValue(data.select_folder);
  show_finished_check_box_->SetValue(data.show_finished);
  only_new_check_box_->SetValue(data.only_new);
  write_tags_check_box_->SetValue(data.write_tags);
  // A stored rule outside the four choices, say 7, leaves the radio box on its initial first
  // entry, and pressing OK then stores 0.
  if (data.copy_rule >= 0 && data.copy_rule < static_cast<int>(copy_rule_radio_box_->GetCount())) {
    copy_rule_radio_box_->SetSelection(data.copy_rule);
  }
  // Paths are shown as the system writes them; on Linux that is the stored form.
  for (const Category& category : kCategories) {
    // ChangeValue, unlike SetValue, sends no text event.
    path_text(IndexOf(category))->ChangeValue(data.*category.folder);
  }
  pattern_panel_->Load(data);
  photo_panel_->Load(data);
}

void OptionDialog::OnChangeFolderClicked(wxCommandEvent& event) {
  // The id of the third button is kChangeFolderFirstId + 2, which gives row 2, the TV show field.
  wxTextCtrl* text = path_text(event.GetId() - kChangeFolderFirstId);
  if (text == nullptr) return;
  wxString path = text->GetValue();
  // The chooser belongs to the main window, as every folder chooser of the program does.
  wxWindow* owner = GetWindowRegistry().main_window();
  if (owner == nullptr) owner = this;
  // The result is not needed: after a cancel `path` still holds the field's own text, and writing
  // that back changes nothing. The stored options keep the old folder until OK.
  choose_folder_(owner, _("Select export folder"), &path);
  text->ChangeValue(path);
}

void OptionDialog::OnOKClicked(wxCommandEvent&) {
  // A pattern that cannot be used keeps the dialog open, its field focused
  // and its problem shown under it; nothing is stored.
  if (!pattern_panel_->Check().empty()) {
    wxBell();
    return;
  }
  // A reference to the shared options, not a copy: each assignment below takes effect at once,
  // which is why the pattern check has to come first.
  OptionConfig& data = OptionData::data_;
  data.select_folder = select_folder_check_box_->GetValue();
  data.show_finished = show_finished_check_box_->GetValue();
  data.only_new = only_new_check_box_->GetValue();
  data.write_tags = write_tags_check_box_->GetValue();
  data.copy_rule = copy_rule_radio_box_->GetSelection();
  for (const Category& category : kCategories) {
    data.*category.folder = path_text(IndexOf(category))->GetValue();
  }
  pattern_panel_->Store(&data);
  // Must be read before the photo panel stores its values, because `data` is the live object and
  // the old setting would be gone.
  const bool showed_hidden = data.show_hidden;
  photo_panel_->Store(&data);
  OptionData::SaveOptionConfigToFile();
  EndDialog(wxID_OK);
  // The left pane is updated only when the hidden setting really changed, and after the new value
  // is stored. EndDialog does not destroy the dialog, so the code after it still runs normally;
  // the pane may be absent.
  if (data.show_hidden != showed_hidden) {
    if (LeftPane* pane = GetWindowRegistry().left_pane_) pane->ZLApplyCameraRollOptions();
  }
}

// Nothing needs undoing, since edits live only in the controls until OK.
void OptionDialog::OnCancelClicked(wxCommandEvent&) { EndDialog(wxID_CANCEL); }

// clang-format off
wxBEGIN_EVENT_TABLE(OptionDialog, wxDialog)
  EVT_INIT_DIALOG(OptionDialog::OnInitDialog)
  EVT_BUTTON(kOptionOkId, OptionDialog::OnOKClicked)
  EVT_BUTTON(kOptionCancelId, OptionDialog::OnCancelClicked)
  EVT_COMMAND_RANGE(kChangeFolderFirstId, kChangeFolderLastId, wxEVT_BUTTON,
                    OptionDialog::OnChangeFolderClicked)
wxEND_EVENT_TABLE()
