// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <set>
#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "catalogue_fixture.h"
#include "core/domain/domain_option.h"
#include "core/domain/option_data.h"
#include "core/util/string_util.h"
#include "core/util/zl_app_path.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/about_dialog.h"
#include "window/base/dh_word_button.h"
#include "window/base/zl_button.h"
#include "window/base/zl_menu_bar.h"
#include "window/base/zl_menu_button.h"
#include "window/device_content_view.h"
#include "window/media_list_model.h"
#include "window/option_dialog.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/shell/shell_test_support.h"
#include "window/tool_bar.h"

namespace {

using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;

// Copied out of wxWidgets' own list type so that tests can index the items and take their count.
// The menu still owns the items: the pointers are good only until that menu is destroyed, which a
// change of language can bring about.
std::vector<wxMenuItem*> Items(const wxMenu* menu) {
  std::vector<wxMenuItem*> items;
  for (wxMenuItem* item : menu->GetMenuItems()) items.push_back(item);
  return items;
}

// Commands that a running detection locks; every other item stays usable.
const std::set<int> kLocked = {236, 237, 238, 239, 240, 241, 243, 244, 246, 247,
                               248, 261, 263, 264, 265, 266, 268, 46,  47,  58,
                               80,  89,  110, 112, 274, 275, 276, 277};

// Gives each test a complete main frame and reaches the tool bar through the application object,
// the way the rest of the program does. Commands are sent to the tool bar as events, so most tests
// need neither a visible window nor a pointer.
class ToolBarTest : public testing::Test {
 protected:
  // The temporary documents come first, so that they are in place before the services start, and
  // the services before the frame. A failed assertion here makes googletest skip the test body,
  // but TearDown still runs.
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(50, 50),
                               wxDefaultSize);
    // The test creates the frame itself, so it has to enter it in the application object too,
    // where other code looks it up.
    wxGetApp().frame_ = frame_;
    wxTheApp->SetTopWindow(frame_);
    tool_bar_ = wxGetApp().tool_bar_;
    ASSERT_NE(tool_bar_, nullptr);
  }
  void TearDown() override {
    // The next test's frame enters itself in the registry again.
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
  }

  // Goes straight to the tool bar's handler, past the menu item, so whether that item is enabled
  // plays no part here. ProcessEvent returns only when the handler has: a command that opens a
  // modal dialog blocks here, which is why such tests call this from within a Script.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    tool_bar_->GetEventHandler()->ProcessEvent(event);
  }
  // Asked of the tool bar on every call, not kept, because choosing a language replaces the menus.
  std::vector<wxMenu*> Menus() const {
    return {tool_bar_->file_menu(), tool_bar_->edit_menu(), tool_bar_->advanced_menu(),
            tool_bar_->help_menu()};
  }
  // FindItem searches submenus as well, so the language and export folder commands are found
  // through their parent menus. Null when no menu has the id; a caller that uses the result
  // directly must pass an id that exists.
  wxMenuItem* Item(int id) const {
    for (wxMenu* menu : Menus()) {
      if (wxMenuItem* item = menu->FindItem(id)) return item;
    }
    return nullptr;
  }

  // Puts a stand-in xdg-open first on the PATH that writes down the
  // arguments it was given; returns the file it writes.
  wxString FakeFileManager() {
    const wxString bin = glidepath_test::MakeTempFolder();
    const std::string record = (bin + "/arguments").ToStdString();
    // One argument per line, so a path split in two would show up as two lines. The script writes
    // to a second name and renames it at the end: once the record exists it is complete, and a
    // test may wait for the file alone.
    glidepath_test::WriteFile(
        bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                               record + ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    // Waits for chmod to finish, since a file that is not yet executable would be passed over in
    // the PATH search.
    wxExecute("chmod +x " + bin + "/xdg-open", wxEXEC_SYNC);
    // The old value is kept for RestorePath. A second call before restoring would save the already
    // changed PATH and lose the original.
    wxGetEnv("PATH", &path_);
    wxSetEnv("PATH", bin + ":" + path_);
    return record;
  }
  void RestorePath() { wxSetEnv("PATH", path_); }

  TransferFrame* frame_ = nullptr;
  ToolBar* tool_bar_ = nullptr;
  wxString path_;
};

// Pins the ids and their order, so a command that is added, dropped or moved has to be changed
// here too.
TEST_F(ToolBarTest, MenusHoldEveryCommandInOrder) {
  // Flattens a menu into numbers: 0 is a separator, -1 a submenu, followed by the ids inside it.
  // The advanced menu thus reads as three commands, -1, then seven languages. The end of a submenu
  // leaves no mark, and a submenu within a submenu would show up as its own id.
  auto ids_of = [](wxMenu* menu) {
    std::vector<int> ids;
    for (wxMenuItem* item : Items(menu)) {
      if (item->IsSeparator()) {
        ids.push_back(0);
      } else if (item->IsSubMenu()) {
        ids.push_back(-1);
        for (wxMenuItem* sub : Items(item->GetSubMenu())) ids.push_back(sub->GetId());
      } else {
        ids.push_back(item->GetId());
      }
    }
    return ids;
  };
  EXPECT_EQ(ids_of(tool_bar_->file_menu()),
            std::vector<int>({236, 237, 238, 239, 240, 241, 243, 244, 246, 247, 248, 0, -1,
                              250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 0, 261}));
  EXPECT_EQ(ids_of(tool_bar_->edit_menu()), std::vector<int>({263, 0, 264, 265, 266}));
  EXPECT_EQ(ids_of(tool_bar_->advanced_menu()),
            std::vector<int>({268, 276, 277, -1, 46, 47, 89, 58, 80, 110, 112}));
  EXPECT_EQ(ids_of(tool_bar_->help_menu()), std::vector<int>({270, 0, 273, 0, 274, 0, 275}));
  // The application object holds a second pointer to the edit menu, which has to name the same
  // menu as the tool bar's. The language test checks this again after the menus are rebuilt.
  EXPECT_EQ(wxGetApp().edit_menu_, tool_bar_->edit_menu());

  const std::vector<wxMenuItem*> languages = Items(tool_bar_->language_menu());
  ASSERT_EQ(languages.size(), 7u);
  EXPECT_EQ(languages[0]->GetItemLabel(), wxString::FromUTF8("中文简体"));
  EXPECT_EQ(languages[6]->GetItemLabel(), wxString::FromUTF8("日本語"));
  for (wxMenuItem* item : languages) {
    EXPECT_TRUE(item->IsCheckable());
    // With no language chosen yet the tick is on 58, which is the fourth entry, not the first.
    EXPECT_EQ(item->IsChecked(), item->GetId() == 58) << item->GetId();
  }
  const std::vector<ZlMenuButton*>& buttons = tool_bar_->menu_bar()->buttons();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0]->GetId(), 235);
  EXPECT_EQ(buttons[3]->GetId(), 269);
}

// Locking is three separate calls, for buttons, menu items and search entry, and unlocking mirrors
// them. The test runs both ways on one frame, so it also shows that a lock can be undone.
TEST_F(ToolBarTest, DetectionLocksButtonsAndTheCommandsThatMustWait) {
  tool_bar_->ZLDisableAllButton();
  tool_bar_->ZLEnableAllMenuItem(false);
  tool_bar_->ZLDisableSearchEntry();
  EXPECT_FALSE(tool_bar_->export_button()->IsEnabled());
  // The button keeps a state of its own besides the enabled flag of wxWidgets; the two must agree.
  EXPECT_EQ(tool_bar_->export_button()->state(), DhWordButton::kDisabled);
  EXPECT_FALSE(tool_bar_->list_view_button()->IsEnabled());
  EXPECT_FALSE(tool_bar_->filter_view_button()->IsEnabled());
  EXPECT_FALSE(tool_bar_->search_entry()->IsEnabled());
  for (wxMenu* menu : Menus()) {
    for (wxMenuItem* item : Items(menu)) {
      if (item->IsSeparator()) continue;
      std::vector<wxMenuItem*> items = {item};
      if (item->IsSubMenu()) items = Items(item->GetSubMenu());
      for (wxMenuItem* each : items) {
        if (each->IsSubMenu()) continue;
        // Checked in both directions: 46 inside the language submenu is in kLocked and must be
        // off, 250 in the export folder submenu is not and must stay on. An item that is locked by
        // mistake fails just like one that was forgotten.
        EXPECT_EQ(each->IsEnabled(), kLocked.count(each->GetId()) == 0) << each->GetId();
      }
    }
  }
  // The menu bar buttons themselves stay usable: the help pages still open.
  for (ZlMenuButton* button : tool_bar_->menu_bar()->buttons()) EXPECT_TRUE(button->IsEnabled());

  tool_bar_->ZLEnableAllButton();
  tool_bar_->ZLEnableAllMenuItem(true);
  tool_bar_->ZLEnableSearchEntry();
  EXPECT_TRUE(tool_bar_->export_button()->IsEnabled());
  EXPECT_TRUE(tool_bar_->list_view_button()->IsEnabled());
  EXPECT_TRUE(tool_bar_->search_entry()->IsEnabled());
  // The other items were found enabled even during the lock, so only the locked ones need a second
  // look.
  for (int id : kLocked) EXPECT_TRUE(Item(id)->IsEnabled()) << id;
}

// The choice takes effect in two stages: the tool bar notes the new language at once, while the
// stored file and the new menus follow later from the event loop. The checks before the wait cover
// the first stage, those after it the second.
TEST_F(ToolBarTest, ChoosingALanguageTicksItAloneAndRebuildsTheMenus) {
  // Kept for comparing addresses only. Once the menus are rebuilt it must not be dereferenced.
  wxMenu* old_edit = tool_bar_->edit_menu();
  Command(112);
  EXPECT_EQ(tool_bar_->language(), 112);
  // The switch itself waits until the menu has closed.
  EXPECT_EQ(tool_bar_->edit_menu(), old_edit);
  // The language is stored in the same step that builds the menus again.
  ASSERT_TRUE(
      WaitUntil([] { return glidepath_test::ReadFile(ZLAppPath::GetLanguageFilePath()) == "112"; },
                "the chosen language to be stored"));
  EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetLanguageFilePath()), "112");
  EXPECT_NE(tool_bar_->edit_menu(), old_edit);
  EXPECT_EQ(wxGetApp().edit_menu_, tool_bar_->edit_menu());
  for (wxMenuItem* item : Items(tool_bar_->language_menu())) {
    // The new menu has to take its tick from the chosen language: 112 has it and the former 58
    // does not.
    EXPECT_EQ(item->IsChecked(), item->GetId() == 112) << item->GetId();
  }
  const std::vector<ZlMenuButton*>& buttons = tool_bar_->menu_bar()->buttons();
  ASSERT_EQ(buttons.size(), 4u);
  // The rebuilt buttons must start again at the left edge, and next_x must end at the right edge
  // of the last one. A bar that kept its old next_x would place the new buttons to the right of
  // where the old ones stood.
  EXPECT_EQ(buttons[0]->GetPosition().x, 0);
  EXPECT_EQ(tool_bar_->menu_bar()->next_x(), buttons[3]->GetPosition().x + buttons[3]->GetSize().x);
  // The search entry keeps no text of its own: the word is only a hint.
  EXPECT_TRUE(tool_bar_->search_entry()->GetValue().empty());
}

// Rows of the three lists are ticks in column 0; thumbnails are selections.
enum Target { kPublic, kCameraRollList, kPhotoList, kCameraRollIcons, kPhotoIcons };

// The view shown and the view whose marks are compared are separate fields, so that a case can
// also show that a command leaves a hidden view alone.
struct TickCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  int right_view;  // RightPane view shown
  Target target;
  // In the cases below 264 marks everything, 265 inverts and 266 clears.
  int command;
  // Its length also decides how many rows or thumbnails Fill creates.
  std::vector<bool> before;
  std::vector<bool> after;
};

// Fill and Marks hide the difference between ticked rows and selected thumbnails, so that one test
// body serves all five targets.
class TickCommandTest : public ToolBarTest, public testing::WithParamInterface<TickCase> {
 protected:
  // Creates one entry for each mark and then sets the marks one by one. The entries are all alike,
  // since the commands are judged by position and not by content.
  void Fill(Target target, const std::vector<bool>& marks) {
    TransferApp& app = wxGetApp();
    if (target == kPublic) {
      std::vector<browse_test::Song> songs(marks.size(), browse_test::Song{"song"});
      const browse_test::PlistHandle music = browse_test::Music(songs);
      MediaListModel* model = MediaListModel::Of(app.public_list_view_);
      model->Fill(kCategoryMusic, music.get());
      for (size_t row = 0; row < marks.size(); ++row) {
        model->SetChecked(static_cast<unsigned>(row), marks[row]);
      }
      return;
    }
    const browse_test::PlistHandle pictures =
        browse_test::Pictures(std::vector<std::string>(marks.size(), "DCIM/100APPLE/IMG_0001.JPG"));
    if (target <= kPhotoList) {
      // Indexed by the enum: kCameraRollList is 1 and kPhotoList is 2, while the null stands at 0
      // for kPublic, which has already returned. Reordering Target breaks this table, its twin in
      // Marks and the comparison above it.
      wxDataViewCtrl* lists[] = {nullptr, app.camera_roll_list_view_, app.photo_list_view_};
      MediaListModel* model = MediaListModel::Of(lists[target]);
      model->Fill(kCategoryPhotos, pictures.get());
      for (size_t row = 0; row < marks.size(); ++row) {
        model->SetChecked(static_cast<unsigned>(row), marks[row]);
      }
      return;
    }
    PictureGridView* icons =
        target == kCameraRollIcons ? app.camera_roll_icon_view_ : app.photo_icon_view_;
    icons->Fill(kCategoryPhotos, pictures.get(), nullptr);
    for (size_t i = 0; i < marks.size(); ++i) icons->items().Select(i, marks[i]);
  }
  // Reads back as many marks as the view now holds, not as many as were set, so a lost or extra
  // row makes the comparison fail as well.
  std::vector<bool> Marks(Target target) {
    TransferApp& app = wxGetApp();
    std::vector<bool> marks;
    if (target == kPublic) {
      const browse::MediaList& list = MediaListModel::Of(app.public_list_view_)->list();
      for (size_t row = 0; row < list.size(); ++row) marks.push_back(list.IsTicked(row));
      return marks;
    }
    if (target <= kPhotoList) {
      wxDataViewCtrl* lists[] = {nullptr, app.camera_roll_list_view_, app.photo_list_view_};
      const browse::MediaList& list = MediaListModel::Of(lists[target])->list();
      for (size_t row = 0; row < list.size(); ++row) marks.push_back(list.IsTicked(row));
      return marks;
    }
    PictureGridView* icons =
        target == kCameraRollIcons ? app.camera_roll_icon_view_ : app.photo_icon_view_;
    for (size_t i = 0; i < icons->items().size(); ++i) marks.push_back(icons->items().selected(i));
    return marks;
  }
};

// The marks are set before the view is shown, and the command runs to its end within Command, so
// the result can be read without pumping events.
TEST_P(TickCommandTest, ActsOnTheViewShown) {
  const TickCase& c = GetParam();
  Fill(c.target, c.before);
  wxGetApp().right_pane_->ZLShowView(c.right_view);
  Command(c.command);
  EXPECT_EQ(Marks(c.target), c.after);
}

// Mixed on purpose: from this start, marking all, inverting, clearing and doing nothing give four
// different results, so one command cannot pass for another.
const std::vector<bool> kSome = {false, true, false, true};
const std::vector<bool> kAll = {true, true, true, true};
const std::vector<bool> kNone = {false, false, false, false};
const std::vector<bool> kOthers = {true, false, true, false};

INSTANTIATE_TEST_SUITE_P(
    Views, TickCommandTest,
    testing::Values(TickCase{"PublicCheckAll", 3, kPublic, 264, kSome, kAll},
                    TickCase{"PublicInverse", 3, kPublic, 265, kSome, kOthers},
                    TickCase{"PublicClear", 3, kPublic, 266, kSome, kNone},
                    TickCase{"CameraRollListInverse", 5, kCameraRollList, 265, kSome, kOthers},
                    TickCase{"PhotoListCheckAll", 7, kPhotoList, 264, kSome, kAll},
                    TickCase{"CameraRollIconsSelectAll", 4, kCameraRollIcons, 264, kSome, kAll},
                    TickCase{"CameraRollIconsToggle", 4, kCameraRollIcons, 265, kSome, kOthers},
                    TickCase{"PhotoIconsDeselect", 6, kPhotoIcons, 266, kSome, kNone},
                    // Nothing happens unless the content view is shown.
                    TickCase{"SummaryShown", 1, kPublic, 264, kSome, kSome},
                    TickCase{"GettingStartedShown", 0, kPhotoIcons, 266, kSome, kSome},
                    // Only the view shown is touched.
                    TickCase{"OtherListUntouched", 5, kPublic, 264, kSome, kSome}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// Clicks with a real pointer instead of sending events, so the frame has to be on the screen and
// at rest before a test begins.
class ViewButtonTest : public ToolBarTest {
 protected:
  void SetUp() override {
    // Before the frame appears, so that no button starts out with the pointer over it.
    shell_test::Park();
    ToolBarTest::SetUp();
    frame_->Show();
    ASSERT_TRUE(PumpUntilIdle());
  }
  // A click that fails is recorded as fatal but ends only this helper, not the test that called
  // it. ClickOn returns when the windows have handled the click, so the result can be checked
  // right after.
  void Click(ZLButton* button) { ASSERT_TRUE(shell_test::ClickOn(button)); }
};

TEST_F(ViewButtonTest, FilterPanelShowsOnceAndHidesWithListView) {
  TransferApp& app = wxGetApp();
  app.right_pane_->ZLShowView(3);
  ASSERT_TRUE(PumpUntilIdle());
  wxSplitterWindow* splitter = app.public_view_splitter_;
  // Brings the splitter to a known state first, whatever it was when the view was shown.
  Click(tool_bar_->list_view_button());
  EXPECT_FALSE(splitter->IsSplit());
  Click(tool_bar_->filter_view_button());
  ASSERT_TRUE(splitter->IsSplit());
  EXPECT_EQ(splitter->GetWindow1(), app.filter_panel_);
  EXPECT_EQ(splitter->GetWindow2(), app.public_list_view_);
  // The filter panel gets the upper 40 percent: at a height of 500 the sash belongs at 200, and
  // 198 to 202 pass.
  EXPECT_NEAR(splitter->GetSashPosition(), static_cast<int>(0.4 * splitter->GetSize().y), 2);
  // Gravity governs later resizing: the upper pane takes 40 percent of any change in height, so
  // the proportion is kept.
  EXPECT_DOUBLE_EQ(splitter->GetSashGravity(), 0.4);
  const int sash = splitter->GetSashPosition();
  // Same spot as the click before last on this button, so ClickOn first lets the double-click time
  // pass. The panel is already open: the click must neither close it nor move the sash, hence the
  // exact comparison.
  Click(tool_bar_->filter_view_button());
  EXPECT_TRUE(splitter->IsSplit());
  EXPECT_EQ(splitter->GetSashPosition(), sash);
  Click(tool_bar_->list_view_button());
  EXPECT_FALSE(splitter->IsSplit());
}

// Two numberings meet here. The right pane's views 4 to 7 are pages 1 to 4 of the content view:
// showing 5, the Camera Roll list, means page 2, and its thumbnails, view 4, are page 1.
TEST_F(ViewButtonTest, PictureViewsSwitchBetweenListAndThumbnails) {
  TransferApp& app = wxGetApp();
  DeviceContentView* content = app.device_content_view_;
  app.right_pane_->ZLShowView(5);  // Camera Roll list
  Click(tool_bar_->filter_view_button());
  EXPECT_TRUE(content->ZLIsShown(1));
  // A button for the view already shown must leave it in place, not toggle back to the list.
  Click(tool_bar_->filter_view_button());
  EXPECT_TRUE(content->ZLIsShown(1));
  Click(tool_bar_->list_view_button());
  EXPECT_TRUE(content->ZLIsShown(2));

  app.right_pane_->ZLShowView(6);  // Photos thumbnails
  Click(tool_bar_->list_view_button());
  EXPECT_TRUE(content->ZLIsShown(4));

  // From here on the numbers are the right pane's own pages, not those of the content view.
  app.right_pane_->ZLShowView(1);  // the device summary: nothing to switch
  Click(tool_bar_->filter_view_button());
  EXPECT_TRUE(app.right_pane_->ZLIsShown(1));
  EXPECT_FALSE(app.right_pane_->ZLIsShown(2));
}

TEST_F(ToolBarTest, OpenExportFolderHandsThePathOverAsOneArgument) {
  const wxString record = FakeFileManager();
  const wxString folder = wxFileName(record).GetPath();
  // A shell would cut this at the spaces and the semicolon, run touch and expand $(id). Passed on
  // as a single argument, it arrives unchanged, quotes included.
  const wxString awkward = "/tmp/My Music; touch " + folder + "/pwned $(id) 'x'";
  OptionData::data_.music_path = awkward;
  OptionData::data_.photo_path.clear();
  Command(260);  // Photos: no folder, nothing is started
  Command(250);
  EXPECT_TRUE(WaitUntil([&record] { return wxFileExists(record); }, "the file manager to start"));
  // Every process started has ended: nothing more will be written.
  EXPECT_TRUE(glidepath_test::ChildProcessesEnded());
  RestorePath();
  // The whole path on one line proves a single argument; split at its spaces it would begin with a
  // line reading "/tmp/My".
  EXPECT_EQ(glidepath_test::ReadFile(record), awkward.ToStdString() + "\n");
  // This file would appear if the part after the semicolon had been run as a command.
  EXPECT_FALSE(wxFileExists(folder + "/pwned"));
  EXPECT_FALSE(wxDirExists("/tmp/My Music"));
}

struct AboutCase {
  const char* name;
  const char* support_page;  // null: no URL file at all
};

// Each case brings its own application folder and URL file.
class AboutBoxTest : public ToolBarTest, public testing::WithParamInterface<AboutCase> {
 protected:
  // The URL file is written after the services and the frame are up, so the link can only come out
  // right if the file is read later than that.
  void SetUp() override {
    ToolBarTest::SetUp();
    ZLAppPath::SetAppDirOverride(glidepath_test::MakeTempFolder());
    url_file_ = ZLAppPath::GetUrlFilePath();
    if (const char* page = GetParam().support_page) {
      // Every other address is a single letter, so a link taken from the wrong entry would show,
      // for instance, "h" instead of the page. The page goes in unescaped and must not contain
      // characters special to XML.
      glidepath_test::WriteFile(
          url_file_, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><option><url>") +
                         "<help>h</help><home>m</home><support>" + page +
                         "</support><news>n</news><update>u</update><download>d</download>" +
                         "</url></option>");
    }
  }
  // The override is not part of the fixture and would carry over into the next test, so it is
  // withdrawn here.
  void TearDown() override {
    ZLAppPath::SetAppDirOverride(wxString());
    ToolBarTest::TearDown();
  }

  wxString url_file_;
};

// Opens the real dialog, clicks its link and closes it by its button, all from a Script, because
// the command does not return while the dialog is open. Everything to be checked is copied out in
// the first step; the expectations come after the dialog has closed.
TEST_P(AboutBoxTest, ShowsNameVersionNoticeAndTheSupportLink) {
  const wxString page = GetParam().support_page != nullptr ? GetParam().support_page : "";
  AboutDialog* about = nullptr;
  wxRect client, product, rights, link;
  std::vector<int> spare;  // width of each text control beyond its text
  wxString product_text, rights_text, url, title;
  const wxString record = FakeFileManager();
  // Searches the top-level windows afresh on each call, so that a dialog that has gone is not
  // mistaken for an open one. Null when there is none.
  auto find = [] {
    AboutDialog* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* about = wxDynamicCast(window, AboutDialog)) found = about;
    }
    return found;
  };
  shell_test::Script script;
  // Existing is not enough: the dialog must have entered its modal loop, since the later steps and
  // EndModal count on it.
  script.When([&] { return find() != nullptr && find()->IsModal(); }, "the About box to be shown")
      .Then([&] {
        about = find();
        title = about->GetTitle();
        // Built from a size, so it starts at 0,0, and the controls' rectangles can be tested
        // against it directly.
        client = wxRect(about->GetClientSize());
        product = about->product_text()->GetRect();
        rights = about->rights_text()->GetRect();
        link = about->support_link()->GetRect();
        product_text = about->product_text()->GetLabel();
        rights_text = about->rights_text()->GetLabel();
        url = about->support_url();
        for (wxWindow* text : std::initializer_list<wxWindow*>{
                 about->product_text(), about->rights_text(), about->support_link()}) {
          // Measured with each control's own font while the dialog is still open. A negative value
          // means the text is wider than its control.
          spare.push_back(text->GetSize().x - text->GetTextExtent(text->GetLabel()).x);
        }
      })
      .Then([&] { shell_test::MoveTo(shell_test::CentreOf(about->support_link())); })
      .Then([] { shell_test::Press(); })
      .Then([] { shell_test::Release(); })
      .Then([&] { shell_test::MoveTo(shell_test::CentreOf(about->close_button())); })
      .Then([] { shell_test::Press(); })
      .Then([] { shell_test::Release(); })
      // Never left hanging in its modal loop, whatever happened above.
      .Finally([&] {
        // Also runs after a successful script, when the close button has already ended the dialog;
        // hence the test for a dialog that is still modal.
        AboutDialog* left = find();
        if (left != nullptr && left->IsModal()) left->EndModal(wxID_CANCEL);
      });
  shell_test::Park();
  frame_->Show();
  // The command blocks until the dialog closes. The script's timer keeps firing inside the
  // dialog's loop and closes it from there.
  ASSERT_TRUE(script.Run([&] { Command(275); }));
  if (!page.empty()) {
    EXPECT_TRUE(WaitUntil([&record] { return wxFileExists(record); }, "the browser to start"));
  }
  // Whatever was started has ended: a link that leads nowhere started nothing.
  EXPECT_TRUE(glidepath_test::ChildProcessesEnded());
  RestorePath();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(title, "About");
  EXPECT_EQ(product_text, "Ardentix Glidepath 2.2.5");
  EXPECT_EQ(rights_text, wxString::Format(L"Copyright \u00a9 %s Ardentix. All rights reserved.",
                                          StringUtil::GetCompileYear()));
  // The link leads to the support page of the URL file, or nowhere at all.
  EXPECT_EQ(url, page);
  if (page.empty()) {
    EXPECT_FALSE(wxFileExists(record));
  } else {
    EXPECT_EQ(glidepath_test::ReadFile(record), page.ToStdString() + "\n");
  }
  for (const wxRect& text : {product, rights, link}) {
    EXPECT_TRUE(client.Contains(text)) << text.x << "," << text.y << " " << text.width;
    // Compares centres in whole pixels. Halving odd widths drops half a pixel, so a difference of
    // 1 is allowed.
    EXPECT_NEAR(text.x + text.width / 2, client.width / 2, 1);
  }
  // Each text has the room its own font needs: nothing is cut.
  for (int room : spare) EXPECT_GE(room, 0);
  EXPECT_EQ(product.y, 160);
  EXPECT_EQ(link.y, 220);
  // GetBottom is the last row inside a rectangle, so a text may start on the very next row but
  // must not overlap the one above.
  EXPECT_LT(product.GetBottom(), rights.y);
  EXPECT_LT(rights.GetBottom(), link.y);
}

INSTANTIATE_TEST_SUITE_P(
    UrlFiles, AboutBoxTest,
    testing::Values(AboutCase{"WithoutUrlFile", nullptr},
                    AboutCase{"WithSupportPage", "https://support.example/glidepath/"}),
    [](const testing::TestParamInfo<AboutCase>& info) { return std::string(info.param.name); });

// The dialog is modal, so a script has to close it before Command can return. The title is copied
// first, for the check after the dialog has gone.
TEST_F(ToolBarTest, OptionsCommandOpensTheOptionDialog) {
  wxString title;
  auto find = [] {
    OptionDialog* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = wxDynamicCast(window, OptionDialog)) found = dialog;
    }
    return found;
  };
  shell_test::Script script;
  script
      .When([&] { return find() != nullptr && find()->IsModal(); }, "the Option dialog to be shown")
      .Then([&] {
        title = find()->GetTitle();
        // Ends the modal loop that Command is waiting in; without this the test would hang until
        // the script gave up and ran its cleanup.
        find()->EndModal(wxID_CANCEL);
      })
      .Finally([&] {
        if (find() != nullptr && find()->IsModal()) find()->EndModal(wxID_CANCEL);
      });
  frame_->Show();
  ASSERT_TRUE(script.Run([&] { Command(268); }));
  EXPECT_EQ(title, "Option");
}

}  // namespace
