// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/option_dialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "core/domain/option_data.h"
#include "core/util/zl_app_path.h"
#include "support/test_support.h"
#include "window/photo_option_panel.h"

namespace {

// Answers the folder chooser in place of the user: records what it was
// opened with, then either picks `choice` or cancels when that is empty.
class ChooserAnswer {
 public:
  explicit ChooserAnswer(const wxString& choice) {
    // Answer is static and finds its object through current_, so only one ChooserAnswer may exist
    // at a time.
    current_ = this;
    choice_ = choice;
    OptionDialog::choose_folder_ = &ChooserAnswer::Answer;
  }
  ~ChooserAnswer() {
    // Puts back the chooser found at construction, so that later dialogs do not call into a
    // destroyed object.
    OptionDialog::choose_folder_ = previous_;
    current_ = nullptr;
  }

  std::vector<wxString> default_paths;
  std::vector<wxString> messages;
  std::vector<wxWindow*> parents;

 private:
  static bool Answer(wxWindow* parent, const wxString& message, wxString* path) {
    current_->parents.push_back(parent);
    // On entry the path holds the folder the chooser should start from, so it has to be recorded
    // before the choice overwrites it.
    current_->default_paths.push_back(*path);
    current_->messages.push_back(message);
    // Cancelling returns false and leaves the caller's path as it was.
    if (current_->choice_.empty()) return false;
    *path = current_->choice_;
    return true;
  }

  static ChooserAnswer* current_;
  wxString choice_;
  // Member initialisers run before the constructor body, so this saves the old chooser before the
  // body replaces it.
  OptionDialog::FolderChooser previous_ = OptionDialog::choose_folder_;
};
ChooserAnswer* ChooserAnswer::current_ = nullptr;

// Finds the path field of a row, 0 to 10, by its position among the dialog's direct children named
// "text". The count is checked with EXPECT because ASSERT cannot be used in a function that
// returns a value; the row itself is not checked.
wxTextCtrl* PathText(OptionDialog* dialog, int row) {
  wxWindowList texts;
  for (wxWindow* child : dialog->GetChildren()) {
    if (child->GetName() == "text") texts.push_back(child);
  }
  EXPECT_EQ(texts.size(), 11u);
  return static_cast<wxTextCtrl*>(texts[row]);
}

// Gives null when the id is missing or belongs to another class. The tests use the result
// unchecked, so a changed id shows up as a crash rather than a failed expectation.
template <typename T>
T* Child(OptionDialog* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

// Sends the button event straight to the dialog and returns after its handler has run, which may
// already have ended the modal loop.
void Click(OptionDialog* dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(dialog->FindWindow(id));
  dialog->GetEventHandler()->ProcessEvent(click);
}

class OptionDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    OptionData::SetOptionConfigDefault();
    OptionData::data_.select_folder = true;
    OptionData::data_.show_finished = false;
    OptionData::data_.copy_rule = kCopyRuleRename;
    OptionData::data_.only_new = true;
    OptionData::data_.music_path = "/home/me/Music";
    OptionData::data_.photo_path = wxString::FromUTF8("/home/me/写真");
    // Copied last, so it holds the values set above; tests compare against it and restore from it.
    before_ = OptionData::data_;
  }

  // Opens the dialog modally, as the Options command does, runs `act` on it
  // while it is shown and returns what ShowModal returned.
  int RunDialog(const std::function<void(OptionDialog*)>& act) {
    OptionDialog dialog(nullptr, wxID_ANY, "Option");
    dialog.Centre(wxBOTH);
    // The call waits in the queue until ShowModal runs its loop, and both captured objects live
    // until that loop ends.
    wxTheApp->CallAfter([&dialog, &act] {
      act(&dialog);
      // A handler that does not end the dialog leaves it open: end it here.
      if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
    });
    return dialog.ShowModal();
  }

  static std::string Options() { return glidepath_test::ReadFile(ZLAppPath::GetOptionsFilePath()); }

  OptionConfig before_;
};

TEST_F(OptionDialogTest, ShowsTheStoredSettings) {
  // Nothing here ends the dialog, so RunDialog does, and its result is of no interest.
  RunDialog([](OptionDialog* dialog) {
    EXPECT_TRUE(Child<wxCheckBox>(dialog, 501)->GetValue());
    EXPECT_FALSE(Child<wxCheckBox>(dialog, 502)->GetValue());
    EXPECT_TRUE(dialog->only_new_check_box()->GetValue());
    EXPECT_EQ(Child<wxRadioBox>(dialog, 503)->GetSelection(), kCopyRuleRename);
    EXPECT_EQ(PathText(dialog, 0)->GetValue(), "/home/me/Music");
    EXPECT_EQ(PathText(dialog, 1)->GetValue(), OptionData::data_.movie_path);
    EXPECT_EQ(PathText(dialog, 10)->GetValue(), wxString::FromUTF8("/home/me/写真"));
    // The field cannot be typed in; a path changes through the folder chooser.
    EXPECT_FALSE(PathText(dialog, 0)->IsEditable());
  });
}

TEST_F(OptionDialogTest, OkStoresEveryControlAndSavesTheFile) {
  // Makes sure that the file read further down was written by this OK.
  ASSERT_FALSE(wxFileExists(ZLAppPath::GetOptionsFilePath()));
  EXPECT_EQ(RunDialog([](OptionDialog* dialog) {
              Child<wxCheckBox>(dialog, 501)->SetValue(false);
              Child<wxCheckBox>(dialog, 502)->SetValue(true);
              dialog->only_new_check_box()->SetValue(false);
              Child<wxRadioBox>(dialog, 503)->SetSelection(kCopyRuleSkip);
              Click(dialog, 516);
            }),
            wxID_OK);
  EXPECT_FALSE(OptionData::data_.select_folder);
  EXPECT_TRUE(OptionData::data_.show_finished);
  EXPECT_FALSE(OptionData::data_.only_new);
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleSkip);
  EXPECT_EQ(OptionData::data_.music_path, "/home/me/Music");
  EXPECT_EQ(OptionData::data_.photo_path, before_.photo_path);

  // What was saved comes back unchanged on the next start.
  OptionData::SetOptionConfigDefault();
  // The opposite of the saved value, so the false expected below can only come from the file.
  OptionData::data_.only_new = true;
  OptionData::FillOptionConfigFromFile();
  EXPECT_FALSE(OptionData::data_.select_folder);
  EXPECT_FALSE(OptionData::data_.only_new);
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleSkip);
  EXPECT_EQ(OptionData::data_.photo_path, wxString::FromUTF8("/home/me/写真"));
  EXPECT_NE(Options().find("<string>/home/me/Music</string>"), std::string::npos);
}

TEST_F(OptionDialogTest, CancelAndTheCloseBoxDiscardEverything) {
  // The Cancel button and the window's close box must both end the dialog with wxID_CANCEL.
  const std::function<void(OptionDialog*)> endings[] = {
      [](OptionDialog* dialog) { Click(dialog, 515); },
      [](OptionDialog* dialog) { dialog->Close(); },
  };
  for (const auto& end : endings) {
    // Created anew in each round, so the previous one has already restored the real chooser.
    ChooserAnswer answer("/srv/elsewhere");
    EXPECT_EQ(RunDialog([&end](OptionDialog* dialog) {
                Child<wxCheckBox>(dialog, 501)->SetValue(false);
                dialog->only_new_check_box()->SetValue(false);
                Child<wxRadioBox>(dialog, 503)->SetSelection(kCopyRuleReplace);
                Click(dialog, 504);
                // The new path is visible in the dialog at once, yet must not reach
                // OptionData::data_ without OK.
                EXPECT_EQ(PathText(dialog, 0)->GetValue(), "/srv/elsewhere");
                end(dialog);
              }),
              wxID_CANCEL);
    EXPECT_TRUE(OptionData::data_.select_folder);
    EXPECT_TRUE(OptionData::data_.only_new);
    EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleRename);
    EXPECT_EQ(OptionData::data_.music_path, "/home/me/Music");
    EXPECT_FALSE(wxFileExists(ZLAppPath::GetOptionsFilePath()));
  }
}

TEST_F(OptionDialogTest, FolderChooserOfEachRowChangesOnlyThatRow) {
  // One entry per row in the order of the dialog, since the index serves as the row, as the offset
  // of the button id and as the key to the stored field.
  const struct {
    wxString OptionConfig::*field;
    const char* choice;  // empty: the chooser is cancelled
  } cases[] = {
      {&OptionConfig::music_path, "/srv/Music"},
      {&OptionConfig::movie_path, "/srv/Movies"},
      {&OptionConfig::tv_show_path, ""},
      {&OptionConfig::podcast_path, "/srv/Podcasts"},
      {&OptionConfig::audiobook_path, "/srv/Audiobooks"},
      {&OptionConfig::book_path, "/srv/Books"},
      {&OptionConfig::ringtone_path, "/srv/Ringtones"},
      {&OptionConfig::playlist_path, ""},
      {&OptionConfig::voice_memo_path, "/srv/Voice Memos"},
      {&OptionConfig::camera_roll_path, "/srv/Camera Roll"},
      {&OptionConfig::photo_path, "/srv/写真"},
  };
  for (int row = 0; row < 11; ++row) {
    SCOPED_TRACE(row);
    const wxString choice = wxString::FromUTF8(cases[row].choice);
    ChooserAnswer answer(choice);
    // The round before stored its choice through OK, so each row has to start again from the same
    // settings.
    OptionData::data_ = before_;
    wxWindow* shown = nullptr;
    RunDialog([row, &shown](OptionDialog* dialog) {
      shown = dialog;
      // Rows 0 to 10 map to the ids 504 to 514, just below Cancel at 515 and OK at 516.
      Click(dialog, 504 + row);
      Click(dialog, 516);
    });
    // Exactly one opening is expected, and the element accesses below rely on it.
    ASSERT_EQ(answer.default_paths.size(), 1u);
    // Without a main window the chooser belongs to the dialog.
    EXPECT_EQ(answer.parents[0], shown);
    EXPECT_EQ(answer.default_paths[0], before_.*cases[row].field);
    EXPECT_EQ(answer.messages[0], "Select export folder");
    for (int other = 0; other < 11; ++other) {
      // For row 0 the music path becomes /srv/Music and the other ten keep their values; for row 2
      // the chooser is cancelled, so all eleven stay the same even though OK was pressed.
      const wxString expected =
          other == row && !choice.empty() ? choice : before_.*cases[other].field;
      EXPECT_EQ(OptionData::data_.*cases[other].field, expected) << other;
    }
  }
}

// The Camera Roll box shows the stored choices and OK stores and saves them.
TEST_F(OptionDialogTest, CameraRollChoices) {
  // Starts on and is switched off below, while convert_heic goes the other way, so storing is
  // tested in both directions.
  OptionData::data_.live_still = true;
  OptionData::data_.edited_versions = kEditedOnly;
  EXPECT_EQ(RunDialog([](OptionDialog* dialog) {
              PhotoOptionPanel* photos = dialog->photo_panel();
              EXPECT_FALSE(photos->show_hidden_check_box()->GetValue());
              EXPECT_TRUE(photos->live_still_check_box()->GetValue());
              EXPECT_FALSE(photos->convert_heic_check_box()->GetValue());
              EXPECT_EQ(photos->edited_radio_box()->GetSelection(), kEditedOnly);
              photos->convert_heic_check_box()->SetValue(true);
              photos->live_still_check_box()->SetValue(false);
              photos->edited_radio_box()->SetSelection(kEditedBoth);
              Click(dialog, 516);
            }),
            wxID_OK);
  EXPECT_TRUE(OptionData::data_.convert_heic);
  EXPECT_FALSE(OptionData::data_.live_still);
  EXPECT_EQ(OptionData::data_.edited_versions, kEditedBoth);
  // Key and value are matched together with the line break and tab between them, because <true/>
  // alone could belong to another setting. A failure prints the whole file.
  EXPECT_NE(Options().find("<key>convert-heic</key>\n\t<true/>"), std::string::npos) << Options();
}

}  // namespace
