// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <vector>

#include "support/gui_test_support.h"
#include "window/base/zl_menu_bar.h"
#include "window/base/zl_menu_button.h"
#include "window/shell/shell_test_support.h"

namespace {

using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;
using shell_test::CentreOf;
using shell_test::MoveTo;
using shell_test::Press;
using shell_test::Release;
using shell_test::Script;

// Exercises a menu bar built from separate buttons: layout, hit testing, opening, switching and
// closing of menus, and choosing an item by keyboard. Tests that open a menu describe the session
// as a Script of conditions to wait for and actions to take, then pass the opening click to Run.
// What is seen while a menu is open goes into local variables and is checked after Run returns.
// The bar's progress is read from its static current_id_ and next_id_, so these tests share that
// state. Scripts end by closing whatever menu is still open.
enum { kFile = 235, kEdit = 262, kHelp = 269 };

// Builds a menu whose items carry the given ids, so that a chosen item can be recognised by the id
// in its menu event. The caller hands the result on to the bar.
wxMenu* MenuOf(std::initializer_list<int> items) {
  auto* menu = new wxMenu;
  for (int id : items) menu->Append(id, wxString::Format("Item %d", id));
  return menu;
}

// Asks GTK whether the menu's widget is mapped, that is, really shown. A null menu or one without
// a widget counts as not visible, so conditions may poll this before the menu has opened.
bool Visible(const wxMenu* menu) {
  return menu != nullptr && menu->m_menu != nullptr && gtk_widget_get_mapped(menu->m_menu);
}

// Whether the keyboard has put the selection on item `id` of an open menu.
bool Selected(const wxMenu* menu, int id) {
  // An unknown id gives null here and makes the result false. The null test comes before the item
  // is used, and a closed menu ends the expression before GTK is asked for its selection.
  const wxMenuItem* item = menu->FindItem(id);
  return Visible(menu) && item != nullptr &&
         gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu->m_menu)) == item->GetMenuItem();
}

// True once the bar's pointer watch has sampled the pointer since Start().
// When the pointer moves within the open menu's own button nothing shows
// that it has, so this waits for two of the watch's 15 ms turns on a timer
// armed after the move: glib runs timers that are due in the order they
// fall due, and the watch's timer was armed first.
class WatchTurn {
 public:
  WatchTurn() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { done_ = true; });
  }
  void Start() {
    // Cleared before the timer is armed, so that a result from an earlier start cannot pass for
    // the new one.
    done_ = false;
    timer_.StartOnce(2 * 15);
  }
  bool done() const { return done_; }

 private:
  wxTimer timer_;
  bool done_ = false;
};

// Measures a label in the system GUI font at 10 points, giving the tests an expected width that
// follows the fonts of the machine they run on.
int TextWidth(const wxString& label) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(10);
  // A memory DC needs a bitmap before it can be used; one pixel is enough because text is measured
  // and not drawn.
  wxBitmap probe(1, 1);
  wxMemoryDC dc(probe);
  dc.SetFont(font);
  return dc.GetTextExtent(label).x;
}

// Puts a bar with File, Edit and Help at (20, 10) in a borderless 600 by 400 frame. Menu commands
// that reach the frame are noted in chosen_.
class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    shell_test::Park();
    frame_ =
        new wxFrame(nullptr, wxID_ANY, "menus", wxPoint(100, 100), wxSize(600, 400), wxBORDER_NONE);
    // A second child, so that the frame does not stretch the bar over itself.
    new wxPanel(frame_, wxID_ANY, wxPoint(0, 100), wxSize(600, 300));
    // The background is 24 pixels high, the height the tests expect of the buttons and the bar.
    bar_ = new ZLMenuBar(new wxBitmap(shell_test::Solid(wxSize(16, 24), wxColour(30, 42, 58))),
                         frame_, wxID_ANY, wxPoint(20, 10));
    Fill();
    frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { chosen_.push_back(event.GetId()); });
    frame_->Show();
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    frame_->Destroy();
    EXPECT_TRUE(glidepath_test::Gone(frame_));
  }
  // The order of these calls sets the order of the buttons from left to right. File gets two items
  // so that a test can move the selection from one to the next.
  void Fill() {
    bar_->AppendMenuButton(kFile, MenuOf({1001, 1002}), "File", *wxWHITE, *wxCYAN);
    bar_->AppendMenuButton(kEdit, MenuOf({1003}), "Edit", *wxWHITE, *wxCYAN);
    bar_->AppendMenuButton(kHelp, MenuOf({1004}), "Help", *wxWHITE, *wxCYAN);
  }
  // Finds a button by its window id; the cast gives null when there is none. Menu() uses the
  // result unchecked, so it may be called only for a button that is on the bar.
  ZlMenuButton* Button(int id) const { return wxDynamicCast(bar_->FindWindow(id), ZlMenuButton); }
  wxMenu* Menu(int id) const { return Button(id)->menu(); }
  // Clicks a button without pumping events in between. As the action passed to Run it starts a
  // script; inside a script it opens the next menu.
  void ClickStart(int id) {
    MoveTo(CentreOf(Button(id)));
    Press();
    Release();
  }
  static void Key(int key) { wxUIActionSimulator().Char(key); }
  // The last step of every script: no menu is left open, whatever went astray.
  void CloseAll() {
    // Cancels just the menus still showing, so after a script that closed its own menu this does
    // nothing.
    for (ZlMenuButton* button : bar_->buttons()) {
      if (Visible(button->menu())) gtk_menu_shell_cancel(GTK_MENU_SHELL(button->menu()->m_menu));
    }
  }

  wxFrame* frame_ = nullptr;
  ZLMenuBar* bar_ = nullptr;
  std::vector<int> chosen_;
};

// Checks that a button is its label plus 16 pixels wide and starts where the one before it ends: a
// first label of 25 pixels makes a button of 41, so the second one starts at x 41.
TEST_F(MenuBarTest, ButtonsSitSideBySideAndTheRowIsBuiltAgainAfterClearing) {
  int x = 0;
  for (int id : {kFile, kEdit, kHelp}) {
    ZlMenuButton* button = Button(id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetPosition(), wxPoint(x, 0));
    EXPECT_EQ(button->GetSize(), wxSize(TextWidth(button->GetLabel()) + 16, 24));
    x += button->GetSize().x;
  }
  EXPECT_EQ(bar_->GetSize(), wxSize(x, 24));
  EXPECT_EQ(bar_->next_x(), x);

  bar_->ClearAllMenu();
  // The lookups that follow expect the old buttons to be gone, so pending events are handled
  // first.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(bar_->FindWindow(kFile), nullptr);
  EXPECT_EQ(bar_->next_x(), 0);
  // Appended in another order and with other labels, which shows that positions follow the order
  // of the calls and that no width from the first row is kept.
  bar_->AppendMenuButton(kHelp, MenuOf({1004}), "Hilfe", *wxWHITE, *wxCYAN);
  bar_->AppendMenuButton(kEdit, MenuOf({1003}), "Bearbeiten", *wxWHITE, *wxCYAN);
  EXPECT_EQ(Button(kHelp)->GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(Button(kEdit)->GetPosition(), wxPoint(TextWidth("Hilfe") + 16, 0));
  EXPECT_EQ(bar_->GetSize().x, TextWidth("Hilfe") + 16 + TextWidth("Bearbeiten") + 16);
  EXPECT_EQ(bar_->buttons().size(), 2u);
}

// The centre of a button must give its id. A point at y 30, below the 24-pixel bar, and one 2
// pixels past the right end must both give -1.
TEST_F(MenuBarTest, PointerTestNamesTheButtonUnderAScreenPoint) {
  for (int id : {kFile, kEdit, kHelp}) EXPECT_EQ(bar_->PointerTest(CentreOf(Button(id))), id);
  EXPECT_EQ(bar_->PointerTest(bar_->ClientToScreen(wxPoint(0, 30))), -1);
  EXPECT_EQ(bar_->PointerTest(bar_->ClientToScreen(wxPoint(bar_->GetSize().x + 2, 5))), -1);
}

// Opens File by a click, notes the popup's position and the button's state, moves the pointer away
// and closes the menu with Escape.
TEST_F(MenuBarTest, PressOpensTheMenuJustBelowWithTheButtonActive) {
  bool open = false, active = false;
  wxPoint menu_origin;
  Script script;
  // The steps capture local variables by reference; those are filled in during Run and read only
  // after it.
  script.When([&] { return Visible(Menu(kFile)); }, "the File menu to open")
      .Then([&] {
        open = Visible(Menu(kFile));
        active = Button(kFile)->state() == 1;
        // The menu widget sits inside a popup window of its own. That window's origin is in screen
        // coordinates and so can be compared with a point from ClientToScreen.
        GtkWidget* popup = gtk_widget_get_toplevel(Menu(kFile)->m_menu);
        gdk_window_get_origin(gtk_widget_get_window(popup), &menu_origin.x, &menu_origin.y);
      })
      .Then([&] { MoveTo(frame_->ClientToScreen(wxPoint(550, 350))); })
      .When([] { return ZLMenuBar::next_id_ == -1; }, "the bar to see the pointer leave it")
      .Then([] { Key(WXK_ESCAPE); })
      .Finally([this] { CloseAll(); });
  ASSERT_TRUE(script.Run([&] { ClickStart(kFile); }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(open);
  EXPECT_TRUE(active);
  // One pixel below the button's lower edge: y 25 in a button 24 pixels high.
  const wxPoint below = Button(kFile)->ClientToScreen(wxPoint(0, Button(kFile)->GetSize().y + 1));
  EXPECT_EQ(menu_origin, below);
  // Once closed, the bar must no longer be tracking and the button must be back in state 0, from 1
  // while its menu was open.
  EXPECT_FALSE(bar_->tracking());
  EXPECT_EQ(Button(kFile)->state(), 0);
  EXPECT_TRUE(Button(kFile)->auto_change_state());
}

// With File open, moving the pointer onto Edit must switch menus without another click. Four
// snapshots are taken: File open, Edit just opened, Edit after the pointer was sampled again, and
// Edit with the pointer off the bar.
TEST_F(MenuBarTest, MovingOntoAnotherButtonSwitchesMenus) {
  struct Seen {
    bool file_open, edit_open;
    int current, next;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    // Copies the static ids together with what is visible, since they change as the session goes
    // on.
    seen.push_back(
        {Visible(Menu(kFile)), Visible(Menu(kEdit)), ZLMenuBar::current_id_, ZLMenuBar::next_id_});
  };
  WatchTurn turn;
  Script script;
  script
      .When([&] { return Visible(Menu(kFile)) && ZLMenuBar::next_id_ == -2; },
            "the File menu to open with the pointer on its button")
      .Then(look)
      .Then([&] { MoveTo(CentreOf(Button(kEdit))); })
      .When([&] { return Visible(Menu(kEdit)); }, "the Edit menu to open")
      .Then(look)
      .Then([&] {
        // Three pixels to the right is still on the Edit button, so no menu changes and no id
        // shows that the move was seen; the timer stands in for such a sign.
        MoveTo(CentreOf(Button(kEdit)) + wxPoint(3, 0));
        turn.Start();
      })
      .When([&] { return turn.done(); }, "the bar to sample the pointer")
      .Then(look)
      .Then([&] { MoveTo(frame_->ClientToScreen(wxPoint(550, 350))); })
      .When([] { return ZLMenuBar::next_id_ == -1; }, "the bar to see the pointer leave it")
      .Then(look)
      .Then([] { Key(WXK_ESCAPE); })
      .Finally([this] { CloseAll(); });
  ASSERT_TRUE(script.Run([&] { ClickStart(kFile); }));
  ASSERT_TRUE(PumpUntilIdle());
  // The indexing below needs the four entries, so a script that stopped early must end the test
  // here.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].file_open);
  EXPECT_EQ(seen[0].current, kFile);
  EXPECT_EQ(seen[0].next, -2);  // the pointer rests on File's own button
  EXPECT_FALSE(seen[1].file_open);
  EXPECT_TRUE(seen[1].edit_open);
  EXPECT_EQ(seen[1].current, kEdit);
  // Checked in the third snapshot, because the second is taken as soon as Edit opens, when the bar
  // may not yet have sampled the pointer there.
  EXPECT_EQ(seen[2].next, -2);
  EXPECT_TRUE(seen[2].edit_open);
  // Off the bar next_id_ becomes -1, but leaving alone does not close the menu: Edit is still
  // open.
  EXPECT_EQ(seen[3].next, -1);
  EXPECT_TRUE(seen[3].edit_open);
  // Closed away from the bar: the next press opens at once.
  EXPECT_EQ(bar_->state(), 0);
  EXPECT_FALSE(bar_->tracking());
}

// A second click on File must close its menu and not open it again at once, and a third click must
// open it. The pointer still rests on File after the first click, so the second needs only a press
// and a release.
TEST_F(MenuBarTest, ClickingTheOpenMenusButtonClosesItAndTheNextPressOpensIt) {
  // open_after_close starts as true, the failing value, so the test cannot pass if the step that
  // sets it did not run.
  bool open_first = false, open_after_close = true, open_again = false;
  Script script;
  script.When([&] { return Visible(Menu(kFile)); }, "the File menu to open")
      .Then([&] { open_first = Visible(Menu(kFile)); })
      .Then([] {
        Press();
        Release();
      })
      // The press and the release have been handled: the menu has closed and
      // has not opened again.
      .Then([&] { open_after_close = bar_->tracking() || Visible(Menu(kFile)); })
      .Then([&] { ClickStart(kFile); })
      .When([&] { return Visible(Menu(kFile)); }, "the File menu to open again")
      .Then([&] { open_again = Visible(Menu(kFile)) && ZLMenuBar::current_id_ == kFile; })
      .Then([] { Key(WXK_ESCAPE); })
      .Finally([this] { CloseAll(); });
  ASSERT_TRUE(script.Run([&] { ClickStart(kFile); }));
  EXPECT_TRUE(open_first);
  EXPECT_FALSE(open_after_close);
  EXPECT_TRUE(open_again);
}

TEST_F(MenuBarTest, ChoosingAnItemClosesTheMenuAndTheNextPressOpensAnother) {
  bool edit_open = false;
  // Away from where the menu opens, so that the pointer selects no item.
  MoveTo(frame_->ClientToScreen(wxPoint(550, 350)));
  ASSERT_TRUE(PumpUntilIdle());
  Script script;
  // Waits for each selection to show before sending the next key: the first Down must reach item
  // 1001 and the second 1002, so that Return chooses a known item. Edit is clicked only after
  // tracking has ended, so its menu opens from a fresh press and not by switching from File.
  script.When([&] { return Visible(Menu(kFile)); }, "the File menu to open")
      .Then([] { Key(WXK_DOWN); })
      .When([&] { return Selected(Menu(kFile), 1001); }, "the first item to be selected")
      .Then([] { Key(WXK_DOWN); })
      .When([&] { return Selected(Menu(kFile), 1002); }, "the second item to be selected")
      .Then([] { Key(WXK_RETURN); })
      .When([&] { return !bar_->tracking(); }, "the File menu to close")
      .Then([&] { ClickStart(kEdit); })
      .When([&] { return Visible(Menu(kEdit)); }, "the Edit menu to open")
      .Then([&] { edit_open = Visible(Menu(kEdit)); })
      .Then([] { Key(WXK_ESCAPE); })
      .Finally([this] { CloseAll(); });
  ASSERT_TRUE(script.Run([&] { ClickStart(kFile); }));
  // Exactly one command: the Return on 1002. Moving over 1001 and closing Edit with Escape must
  // add nothing.
  EXPECT_EQ(chosen_, std::vector<int>({1002}));
  EXPECT_TRUE(edit_open);
}

}  // namespace
