// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with the keyboard alone, on the demo device: the Tab walk,
// every shortcut, the mnemonics of the skinned menus, Space in a list, and a
// Refresh that comes back to the node shown.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "core/app_data.h"
#include "core/category.h"
#include "core/domain/option_data.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/base/dh_word_button.h"
#include "window/base/zl_button.h"
#include "window/base/zl_menu_bar.h"
#include "window/device_content_view.h"
#include "window/file_exist_dialog.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/no_device_view.h"
#include "window/shell/shell_test_support.h"
#include "window/tool_bar.h"

namespace {

using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;

// Drives a real main window with simulated keys and checks what each key reached. The fixture
// builds the frame over the demo device and waits for detection. A test then typically selects a
// tree node, sets the focus, sends a key and pumps events before it reads the focus, the recorded
// command ids or the list model. Menus and modal dialogs are driven by scripts that wait for a
// state and then act. The file dialog test needs no main window and runs without the fixture.
TransferApp& App() { return wxGetApp(); }

// Sends a press and release to whichever window has the focus. The events arrive through the event
// loop, so callers pump or wait before checking a result.
void Key(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator keys;
  keys.Char(key, modifiers);
}

testing::AssertionResult DetectionDone() {
  return WaitUntil(
      [] {
        // The button's null test must come first: the conditions are polled and the rest
        // dereference pointers. Detection counts as over once Refresh is enabled and the tree has
        // a root.
        return App().refresh_button_ != nullptr && App().refresh_button_->IsEnabled() &&
               App().navigation_tree_->GetRootItem().IsOk();
      },
      "the demo device in the tree");
}

// Searches only the direct children of the root and returns the first of that kind. Without a
// match the result is an invalid item, for which IsOk() is false.
wxTreeItemId NodeOf(int32_t kind) {
  wxTreeCtrl* tree = App().navigation_tree_;
  wxTreeItemIdValue cookie;
  const wxTreeItemId root = tree->GetRootItem();
  for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
       item = tree->GetNextChild(root, cookie)) {
    // The cast is unchecked, so a first-level node that carries data must carry
    // NavigationTreeCtrlData.
    auto* data = static_cast<NavigationTreeCtrlData*>(tree->GetItemData(item));
    if (data != nullptr && data->kind == kind) return item;
  }
  return wxTreeItemId();
}

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    // The device is added after the services start and before the frame exists, so the frame's
    // first detection can list it.
    PodDeviceServiceAddFolder(AppData::device_service_.table(), GLIDEPATH_DEMO_DEVICE);
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxDefaultPosition,
                               wxDefaultSize);
    App().frame_ = frame_;
    // Quit must not end the test program: the close is refused and counted.
    frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      ++close_requests_;
      event.Veto();
    });
    frame_->Show();
    // A fatal failure here makes googletest skip the test body, so tests may rely on a filled
    // tree.
    ASSERT_TRUE(DetectionDone());
    shell_test::Park();
  }
  void TearDown() override { EXPECT_TRUE(glidepath_test::TakeDownMainWindow()); }

  void ShowMusic() {
    App().navigation_tree_->SelectItem(NodeOf(kCategoryMusic));
    ASSERT_TRUE(PumpUntilIdle());
  }

  // Swallows the commands that reach the tool bar and the refresh button,
  // keeping their ids, so that none opens a dialog or a page.
  void RecordCommands() {
    // The event is not skipped, and handlers bound at run time are tried before those of the
    // static event table, so the real command does not run.
    auto record = [this](wxCommandEvent& event) { commands_.push_back(event.GetId()); };
    // Bound without an id, this takes menu commands of every id, while the two button bindings
    // take one id each.
    App().tool_bar_->Bind(wxEVT_MENU, record);
    App().tool_bar_->Bind(wxEVT_BUTTON, record, kExportButtonId);
    App().left_pane_->Bind(wxEVT_BUTTON, record, kRefreshButtonId);
  }

  TransferFrame* frame_ = nullptr;
  int close_requests_ = 0;
  // Ids in order of arrival; tests clear it before a key so that it holds that key's commands
  // alone.
  std::vector<int> commands_;
};

TEST_F(KeyboardTest, TabVisitsTheControlsInReadingOrderAndShiftTabGoesBack) {
  ShowMusic();
  const TransferApp& app = App();
  ToolBar* bar = app.tool_bar_;
  // The device selector stands at both ends, so the walk also proves that Tab wraps round after
  // the search entry.
  const std::vector<std::pair<const wxWindow*, std::string>> order = {
      {app.device_combo_box_, "device selector"},
      {app.refresh_button_, "Refresh"},
      {app.navigation_tree_, "tree"},
      {app.genre_filter_list_, "genres"},
      {app.artist_filter_list_, "artists"},
      {app.album_filter_list_, "albums"},
      {app.public_list_view_, "media list"},
      {bar->export_button(), "Export"},
      {bar->list_view_button(), "List View"},
      {bar->filter_view_button(), "Filter View"},
      {bar->search_entry(), "search"},
      {app.device_combo_box_, "device selector"},
  };
  // Climbs from the focused window through its parents, since a composite control may give the
  // focus to an inner child. An unlisted window yields its class name, which makes a failed
  // comparison readable.
  auto name_of = [&order](const wxWindow* focus) {
    for (const wxWindow* window = focus; window != nullptr; window = window->GetParent()) {
      for (const auto& [control, name] : order) {
        if (control == window) return name;
      }
    }
    return focus != nullptr ? wxString(focus->GetClassInfo()->GetClassName()).ToStdString()
                            : std::string("nothing");
  };

  app.device_combo_box_->SetFocus();
  ASSERT_TRUE(PumpUntilIdle());
  std::vector<std::string> walked{name_of(wxWindow::FindFocus())};
  // The starting control is already recorded, so the 12 entries take 11 presses of Tab.
  for (size_t i = 1; i < order.size(); ++i) {
    Key(WXK_TAB);
    ASSERT_TRUE(PumpUntilIdle());
    walked.push_back(name_of(wxWindow::FindFocus()));
  }
  std::vector<std::string> expected;
  for (const auto& [control, name] : order) expected.push_back(name);
  EXPECT_EQ(walked, expected);

  // The focus is back on the device selector, so one step backwards must wrap to the search entry.
  Key(WXK_TAB, wxMOD_SHIFT);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(name_of(wxWindow::FindFocus()), "search");
}

TEST_F(KeyboardTest, EveryShortcutRunsItsCommandAndTheMenusShowIt) {
  ShowMusic();
  RecordCommands();
  // The focus matters for Ctrl+A: from the list it is Check All, in the search entry it selects
  // text.
  App().public_list_view_->SetFocus();
  ASSERT_TRUE(PumpUntilIdle());
  struct Case {
    int modifiers;
    int key;
    int command;
  };
  const Case cases[] = {
      {wxMOD_CONTROL, 'E', kExportButtonId},   {wxMOD_CONTROL | wxMOD_SHIFT, 'E', kExportCheckedId},
      {wxMOD_NONE, WXK_F5, kRefreshButtonId},  {wxMOD_CONTROL, 'A', kCheckAllId},
      {wxMOD_CONTROL, 'I', kInverseCheckedId}, {wxMOD_CONTROL, ',', kOptionsId},
      {wxMOD_CONTROL, 'Q', kQuitId},           {wxMOD_NONE, WXK_F1, kHelpId},
  };
  for (const Case& c : cases) {
    commands_.clear();
    Key(c.key, c.modifiers);
    ASSERT_TRUE(PumpUntilIdle());
    // Comparing the whole vector also fails when a key runs its command twice or sets off another
    // one.
    EXPECT_EQ(commands_, std::vector<int>{c.command}) << "shortcut for command " << c.command;
  }
  // Ctrl+Q was swallowed as a menu command, so no close request may have reached the frame.
  EXPECT_EQ(close_requests_, 0);

  // Ctrl+F goes to the search entry, where Ctrl+A selects its text.
  commands_.clear();
  Key('F', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntilIdle());
  wxSearchCtrl* search = App().tool_bar_->search_entry();
  EXPECT_TRUE(search->HasFocus());
  // ChangeValue sends no text event, unlike SetValue. Moving the caret to the end then leaves
  // nothing selected, so the range 0 to 6, the six letters of "harbor", can only come from Ctrl+A.
  search->ChangeValue("harbor");
  search->SetInsertionPointEnd();
  Key('A', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(commands_.empty());
  long from = -1, to = -1;
  search->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 6);

  // The menus show the keys beside their commands.
  ToolBar* bar = App().tool_bar_;
  // The shortcut follows a tab in the label; a label without one gives an empty string and fails
  // the comparison.
  EXPECT_EQ(bar->edit_menu()->GetLabel(kCheckAllId).AfterFirst('\t'), "Ctrl+A");
  EXPECT_EQ(bar->edit_menu()->GetLabel(kExportCheckedId).AfterFirst('\t'), "Ctrl+Shift+E");
  EXPECT_EQ(bar->file_menu()->GetLabel(kQuitId).AfterFirst('\t'), "Ctrl+Q");
  EXPECT_EQ(bar->advanced_menu()->GetLabel(kOptionsId).AfterFirst('\t'), "Ctrl+,");
  EXPECT_EQ(bar->help_menu()->GetLabel(kHelpId).AfterFirst('\t'), "F1");
}

TEST_F(KeyboardTest, AltAndAMnemonicOpenTheSkinnedMenuAndEscapeClosesIt) {
  ZLMenuBar* menus = App().tool_bar_->menu_bar();
  for (int letter : {'F', 'E', 'A', 'H'}) {
    int opened = -1;
    shell_test::Script script;
    script.When([menus] { return menus->tracking(); }, "a menu open")
        .Then([&opened] {
          // The id is read while the menu is still open, before Escape ends the tracking.
          opened = ZLMenuBar::current_id_;
          Key(WXK_ESCAPE);
        })
        .When([menus] { return !menus->tracking(); }, "the menu closed");
    // The key as the window gets it with Alt held: the simulator's Alt is
    // not the X server's Mod1 here.
    ASSERT_TRUE(script.Run([letter] {
      // The hand-made event goes straight to the tool bar's handler, bypassing the focused
      // control.
      wxKeyEvent press(wxEVT_CHAR_HOOK);
      press.m_keyCode = letter;
      press.m_altDown = true;
      EXPECT_TRUE(App().tool_bar_->ZLHandleShortcut(press));
    }));
    const int expected = letter == 'F'   ? kFileMenuId
                         : letter == 'E' ? kEditMenuId
                         : letter == 'A' ? kAdvancedMenuId
                                         : kHelpMenuId;
    EXPECT_EQ(opened, expected) << static_cast<char>(letter);
  }
}

TEST_F(KeyboardTest, SpaceFlipsTheTickOfTheFocusedRowAndEnterPressesAFocusedButton) {
  ShowMusic();
  wxDataViewCtrl* list = App().public_list_view_;
  MediaListModel* model = MediaListModel::Of(list);
  list->SetFocus();
  // Makes row 2 the current one without ticking it, so the tick checked below comes from Space.
  list->SetCurrentItem(model->GetItem(2));
  ASSERT_TRUE(PumpUntilIdle());
  Key(WXK_SPACE);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(model->list().IsTicked(2));
  // Together with the check above, a count of one shows that no other row was ticked.
  EXPECT_EQ(model->list().ticked_count(), 1u);
  Key(WXK_SPACE);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(model->list().ticked_count(), 0u);

  // Recording starts before Enter is pressed, so the button's click is noted and no export begins.
  RecordCommands();
  for (wxWindow* button : std::vector<wxWindow*>{App().tool_bar_->export_button()}) {
    button->SetFocus();
    ASSERT_TRUE(PumpUntilIdle());
    commands_.clear();
    Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(commands_, std::vector<int>{kExportButtonId});
  }
}

TEST_F(KeyboardTest, RefreshSaysDetectingAndComesBackToTheNodeShown) {
  const wxTreeItemId movies = NodeOf(kCategoryMovies);
  App().navigation_tree_->SelectItem(movies);
  App().navigation_tree_->SetFocus();
  ASSERT_TRUE(PumpUntilIdle());
  NoDeviceView* welcome = App().no_device_view_;
  Key(WXK_F5);
  // The right side says what is going on until the devices are listed again.
  EXPECT_TRUE(WaitUntil([welcome] { return welcome->IsShownOnScreen() && welcome->detecting(); },
                        "the detection"));
  EXPECT_EQ(welcome->title(), "Detecting ...");
  ASSERT_TRUE(DetectionDone());
  ASSERT_TRUE(PumpUntilIdle());
  const wxTreeItemId shown = App().navigation_tree_->GetSelection();
  ASSERT_TRUE(shown.IsOk());
  // The node is compared by kind, because an item id taken before the refresh need not be valid in
  // the refilled tree.
  auto* data = static_cast<NavigationTreeCtrlData*>(App().navigation_tree_->GetItemData(shown));
  EXPECT_EQ(data->kind, kCategoryMovies);
  EXPECT_FALSE(welcome->detecting());
}

TEST(FileExistDialogKeys, EnterSkipsAndEscapeClosesAsTheCloseBoxDoes) {
  for (const auto& [key, answer] : {std::pair<int, int>{WXK_RETURN, kCopyRuleSkip},
                                    std::pair<int, int>{WXK_ESCAPE, wxID_CANCEL}}) {
    FileExistDialog dialog(nullptr, kFileExistDialogId, "File exist");
    dialog.ZLSetMessage("/music/song.m4a");
    int result = -1;
    shell_test::Script script;
    // The init capture copies the key, as C++17 does not let a lambda capture a structured binding
    // directly.
    script.When([&dialog] { return dialog.IsShownOnScreen(); }, "the question").Then([key = key] {
      Key(key);
    });
    // ShowModal() blocks until the dialog ends, so the key has to come from the script while the
    // modal loop runs.
    ASSERT_TRUE(script.Run([&] { result = dialog.ShowModal(); }));
    EXPECT_EQ(result, answer);
  }
}

}  // namespace
