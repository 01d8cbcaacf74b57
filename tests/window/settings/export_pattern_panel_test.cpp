// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog's patterns: shown as stored, an example that follows
// the typing, stored on OK, and a pattern that cannot be used kept out.
#include "window/export_pattern_panel.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

#include "core/domain/option_data.h"
#include "core/util/zl_app_path.h"
#include "support/test_support.h"
#include "window/option_dialog.h"

namespace {

// Each test hands RunDialog a function that runs inside the dialog's modal loop, looks up the
// pattern fields and example lines by window name, edits them and presses OK with a made-up button
// event. What is on screen is checked in that function; what OK leaves in OptionData::data_ and in
// the options file is checked after ShowModal has returned. Both outlive the dialog, so SetUp has
// to reset them before each test.
template <typename T>
std::vector<T*> Named(wxWindow* window, const wxString& name) {
  // A child comes before its own descendants and siblings keep their order, so callers can index
  // the result by position. The cast is unchecked: a name must belong to windows of type T alone.
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren()) {
    if (child->GetName() == name) found.push_back(static_cast<T*>(child));
    for (T* below : Named<T>(child, name)) found.push_back(below);
  }
  return found;
}

void Click(wxWindow* dialog, int id) {
  // ProcessEvent runs the handler before it returns, so the caller can check the effect on the
  // next line.
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(dialog->FindWindow(id));
  dialog->GetEventHandler()->ProcessEvent(click);
}

class ExportPatternPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    OptionData::SetOptionConfigDefault();
    OptionData::data_.music_folder_pattern = "{artist}";
    OptionData::data_.music_name_pattern = "";
    OptionData::data_.picture_folder_pattern = "{year}/{month}";
  }

  int RunDialog(const std::function<void(OptionDialog*)>& act) {
    OptionDialog dialog(nullptr, wxID_ANY, "Option");
    // Queued before ShowModal blocks, so it runs once the modal loop is turning. The captured
    // references stay valid because ShowModal does not return until the dialog ends.
    wxTheApp->CallAfter([&dialog, &act] {
      act(&dialog);
      // Without this a refused OK would leave ShowModal waiting forever; wxID_ABORT tells that
      // case from wxID_OK.
      if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
    });
    return dialog.ShowModal();
  }
};

TEST_F(ExportPatternPanelTest, TheExampleFollowsTheTypingAndOkStoresThePatterns) {
  EXPECT_EQ(RunDialog([](OptionDialog* dialog) {
              std::vector<wxTextCtrl*> texts = Named<wxTextCtrl>(dialog, "pattern");
              std::vector<wxStaticText*> previews = Named<wxStaticText>(dialog, "preview");
              ASSERT_EQ(texts.size(), 3u);
              // Three fields share two examples: folder and name of the music together make the
              // first, the picture folder the second.
              ASSERT_EQ(previews.size(), 2u);
              EXPECT_EQ(texts[0]->GetValue(), "{artist}");
              EXPECT_EQ(texts[1]->GetValue(), "");
              EXPECT_EQ(texts[2]->GetValue(), "{year}/{month}");
              EXPECT_EQ(previews[0]->GetLabel(), "Example: Mira Solberg/Silver Morning.mp3");
              EXPECT_EQ(previews[1]->GetLabel(), "Example: 2024/03/IMG_0042.JPG");
              texts[0]->SetValue("{artist}/{album}");
              // The width in {track:02} pads track 7 to 07, and the extension is added although
              // the pattern has none.
              texts[1]->SetValue("{track:02} {title}");
              EXPECT_EQ(previews[0]->GetLabel(),
                        "Example: Mira Solberg/Tide Tables/07 Silver Morning.mp3");
              // An empty folder pattern is valid and leaves the bare file name.
              texts[2]->SetValue("");
              EXPECT_EQ(previews[1]->GetLabel(), "Example: IMG_0042.JPG");
              Click(dialog, kOptionOkId);
            }),
            wxID_OK);
  EXPECT_EQ(OptionData::data_.music_folder_pattern, "{artist}/{album}");
  EXPECT_EQ(OptionData::data_.music_name_pattern, "{track:02} {title}");
  EXPECT_EQ(OptionData::data_.picture_folder_pattern, "");
  const std::string saved = glidepath_test::ReadFile(ZLAppPath::GetOptionsFilePath());
  EXPECT_NE(saved.find("<key>music-name-pattern</key>"), std::string::npos);
  EXPECT_NE(saved.find("<string>{track:02} {title}</string>"), std::string::npos);
}

TEST_F(ExportPatternPanelTest, APatternThatCannotBeUsedIsSaidAndNotStored) {
  EXPECT_EQ(RunDialog([](OptionDialog* dialog) {
              std::vector<wxTextCtrl*> texts = Named<wxTextCtrl>(dialog, "pattern");
              std::vector<wxStaticText*> previews = Named<wxStaticText>(dialog, "preview");
              ASSERT_EQ(texts.size(), 3u);
              // {artist} is accepted in the music folder but is unknown for pictures.
              texts[2]->SetValue("{year}/{artist}");
              EXPECT_EQ(previews[1]->GetLabel(), "Unknown field {artist}.");
              EXPECT_EQ(previews[0]->GetLabel(), "Example: Mira Solberg/Silver Morning.mp3");
              Click(dialog, kOptionOkId);
              // Still open, with the field to mend in focus.
              EXPECT_TRUE(dialog->IsModal());
            }),
            wxID_ABORT);
  EXPECT_EQ(OptionData::data_.picture_folder_pattern, "{year}/{month}");
  // The file did not exist beforehand, so its absence shows that the refused OK wrote nothing.
  EXPECT_FALSE(wxFileExists(ZLAppPath::GetOptionsFilePath()));
}

}  // namespace
