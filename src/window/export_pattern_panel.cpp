// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/export_pattern_panel.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/domain/option_data.h"
#include "core/export/name_pattern.h"

namespace {

// Wide enough for "{artist}/{album}/{year}" with room to spare.
constexpr int kPatternWidth = 300;

using name_pattern::PatternKind;

}  // namespace

// The rows fill the grid in the order they are added here, which also sets the tab order.
// ShowPreviews may run only once all three fields and both preview lines exist, since it reads and
// writes every one of them.
ExportPatternPanel::ExportPatternPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "patterns") {
  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(new wxStaticText(this, wxID_ANY,
                                _("File names by pattern (leave empty to name files by title):")));
  content->AddSpacer(10);

  // Two columns, with gaps of 5 between rows and 10 between columns. Only the second column,
  // holding fields and previews, takes up extra width.
  auto* grid = new wxFlexGridSizer(2, 5, 10);
  grid->AddGrowableCol(1);
  auto add_row = [this, grid](const wxString& label) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                wxSize(kPatternWidth, -1), 0, wxDefaultValidator, "pattern");
    text->Bind(wxEVT_TEXT, &ExportPatternPanel::OnText, this);
    grid->Add(text, 1, wxEXPAND);
    return text;
  };
  // A long example is shortened in its middle rather than widening the dialog.
  auto add_preview = [this, grid] {
    // The empty cell under the label keeps the preview in the second column, below its field.
    // Without it the preview would land among the labels and every later cell would shift by one.
    grid->AddSpacer(0);
    auto* preview = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxSize(kPatternWidth, -1),
                                     wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE, "preview");
    grid->Add(preview, 1, wxEXPAND);
    return preview;
  };
  music_folder_text_ = add_row(_("Music folders:"));
  music_name_text_ = add_row(_("Music file names:"));
  music_preview_ = add_preview();
  picture_folder_text_ = add_row(_("Picture folders:"));
  picture_preview_ = add_preview();
  content->Add(grid, 0, wxEXPAND);
  content->AddSpacer(5);

  auto* fields = new wxStaticText(
      this, wxID_ANY,
      _("Music: {artist} {album} {title} {track} {year} {genre}; {track:02} adds leading zeros.\n"
        "Pictures: {year} {month} {day}. A \"/\" makes a folder inside a folder."));
  fields->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  content->Add(fields);
  ShowPreviews();
  // Made empty, the lines were given the height of no text: give them that
  // of an example, which a script with tall characters needs whole.
  for (wxStaticText* preview : {music_preview_, picture_preview_}) {
    // Drops any cached best size, so that the next line measures the label ShowPreviews has just
    // set.
    preview->InvalidateBestSize();
    preview->SetMinSize(wxSize(kPatternWidth, preview->GetBestSize().y));
  }
  SetSizer(content);
}

// ChangeValue sends no wxEVT_TEXT, unlike SetValue, so OnText stays quiet and the previews are
// made once, after all three fields hold the new patterns.
void ExportPatternPanel::Load(const OptionConfig& options) {
  music_folder_text_->ChangeValue(options.music_folder_pattern);
  music_name_text_->ChangeValue(options.music_name_pattern);
  picture_folder_text_->ChangeValue(options.picture_folder_pattern);
  ShowPreviews();
}

// Tests in table order and stops at the first problem: with a good music folder but a bad music
// name, the name field gets the focus and the picture folder is not looked at.
wxString ExportPatternPanel::Check() {
  const struct {
    wxTextCtrl* text;
    PatternKind kind;
  } patterns[] = {{music_folder_text_, PatternKind::kMusic},
                  {music_name_text_, PatternKind::kMusic},
                  {picture_folder_text_, PatternKind::kPicture}};
  for (const auto& pattern : patterns) {
    const wxString problem = name_pattern::Problem(pattern.text->GetValue(), pattern.kind);
    if (!problem.empty()) {
      pattern.text->SetFocus();
      return problem;
    }
  }
  return wxString();
}

// Copies the fields as they stand, without testing them, so Check has to come first where only
// usable patterns may be kept. The pointer must not be null.
void ExportPatternPanel::Store(OptionConfig* options) const {
  options->music_folder_pattern = music_folder_text_->GetValue();
  options->music_name_pattern = music_name_text_->GetValue();
  options->picture_folder_pattern = picture_folder_text_->GetValue();
}

void ExportPatternPanel::OnText(wxCommandEvent& event) {
  ShowPreviews();
  // Lets the event go on to other handlers after this one.
  event.Skip();
}

// Works out both lines from the present text of all fields, whichever one changed, because the
// music line depends on two of them.
void ExportPatternPanel::ShowPreviews() {
  const struct {
    wxStaticText* preview;
    wxString folder, name;
    PatternKind kind;
  } previews[] = {
      {music_preview_, music_folder_text_->GetValue(), music_name_text_->GetValue(),
       PatternKind::kMusic},
      {picture_preview_, picture_folder_text_->GetValue(), wxString(), PatternKind::kPicture}};
  for (const auto& shown : previews) {
    // One unusable part spoils the whole line: it then shows Preview's text in red, without the
    // "Example:" in front.
    const bool usable = name_pattern::Problem(shown.folder, shown.kind).empty() &&
                        name_pattern::Problem(shown.name, shown.kind).empty();
    const wxString text = name_pattern::Preview(shown.folder, shown.name, shown.kind);
    // TRANSLATORS: %s is where an example item would be exported, as in
    // "Mira Solberg/Tide Tables/07 Silver Morning.mp3".
    shown.preview->SetLabel(usable ? wxString::Format(_("Example: %s"), text) : text);
    // The normal colour is set again each time, or a line would stay red after its pattern was
    // mended.
    shown.preview->SetForegroundColour(usable ? GetForegroundColour() : *wxRED);
    // The line may be shortened in its middle, so the tip carries the whole label.
    shown.preview->SetToolTip(shown.preview->GetLabel());
  }
}
