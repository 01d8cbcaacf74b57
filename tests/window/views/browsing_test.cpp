// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing through the program's own windows: a device chosen in the
// selector builds the tree, and choosing its nodes fills the public list and
// the filter lists; filters, the tool bar's search entry, ticks and the
// status hint follow, and the tree keeps its rows apart in every language.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "catalogue_fixture.h"
#include "core/browse/media_list.h"
#include "core/browse/status_hint.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/device_content_view.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/right_pane.h"
#include "window/selection_combo_box_data.h"
#include "window/status_bar.h"
#include "window/tool_bar.h"

namespace {

using browse::Field;
using browse_test::Group;
using browse_test::Items;
using browse_test::PlistHandle;
using browse_test::Song;
using glidepath::Category;
using Strings = std::vector<std::string>;

// Feeds made-up catalogues to the real main window and reads back what its lists hold.
// ChooseDevice puts a device in the selector and sends the selection event, Choose then selects a
// tree node, and PickFilter or a command event narrows or ticks the rows. List, Shown,
// FilterValues and Hint read the outcome through wxGetApp(), so they depend on SetUp having
// registered the frame there. Rows appear in the order of this table, and the tests use its row
// numbers and the last column, the sizes, in their sums.
const std::vector<Song> kSongs = {
    {"Beautiful Day", "Rock", "U-Turn", "All That", 246000, 1000},
    {"Help", "Pop", "The Beatles", "Help!", 138000, 2000},
    {"Yellow", "Rock", "Coldplay", "Parachutes", 269000, 3000},
    {"Quiet", "rock", "Smith", "Parachutes", 100000, 4000},
};

class BrowsingTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    // Without this prefix the loader would not look in the staged Language folder, and the check
    // for the German heading relies on a catalogue being found.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GLIDEPATH_STAGE_DIR "/Language");
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(0, 0),
                               wxSize(1100, 750));
    // The helpers reach the panes through the application object, so the frame is registered
    // before any of them runs.
    wxGetApp().frame_ = frame_;
    wxTheApp->SetTopWindow(frame_);
    frame_->Show();
    ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  }
  void TearDown() override {
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
    // Leaves the application no top window from this test before the next one sets its own.
    wxTheApp->SetTopWindow(nullptr);
  }

  // Offers a device with these catalogues in the selector and chooses it,
  // as a completed detection does.
  void ChooseDevice() {
    // The catalogues are built once per test. The language test chooses the device again and again
    // and gets the same handles each time.
    if (music_ == nullptr) MakeCatalogues();
    DeviceContext device;
    device.name = "Test Phone";
    // The device context only borrows these pointers. The fixture's handles own the data and keep
    // it alive while the window shows it.
    device.info = info_.get();
    device.music_list = music_.get();
    device.book_list = books_.get();
    device.playlist_list = playlists_.get();
    device.voice_memo_list = memos_.get();
    TransferApp& app = wxGetApp();
    // Clearing first keeps the device at index 0 on repeated calls, which is the index the event
    // below names.
    app.device_combo_box_->Clear();
    app.device_combo_box_->Append(device.name, new SelectionComboBoxData(device, 0));
    // Changing a combo box from code raises no selection event, so one is built and handed to the
    // left pane's handler directly.
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetEventObject(app.device_combo_box_);
    select.SetInt(0);
    app.left_pane_->GetEventHandler()->ProcessEvent(select);
    ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  }

  void MakeCatalogues() {
    glidepath::Catalogs catalogs;
    catalogs.music = Items(kSongs);
    // "Ukiyo" is given no genre, which is what puts an empty value in the genre filter of the
    // books.
    catalogs.books = {Group("Books", {{"Cloud Atlas", "Fiction", "Mitchell"}}),
                      Group("本棚", {{"Kokoro", "Fiction", "Natsume"}, {"Ukiyo"}})};
    // The playlists reuse titles from the music, so a title alone does not tell which node is
    // being shown. The group without songs covers the empty list.
    catalogs.playlists = {Group("Road Trip", {{"Help", "Pop"}, {"Yellow", "Rock"}}),
                          Group("夜のドライブ", {{"Quiet", "rock"}}), Group("Empty", {})};
    Song memo{"Memo title"};
    catalogs.voice_memos = Items({memo});
    // The name differs from the title on purpose of the check: the voice memo row must show
    // "Kitchen idea", not "Memo title".
    catalogs.voice_memos[0].name = "Kitchen idea";
    // All four handles come from the same set of catalogues, each call picking one category.
    music_ = browse_test::Catalogue(catalogs, Category::kMusic);
    books_ = browse_test::Catalogue(catalogs, Category::kBooks);
    playlists_ = browse_test::Catalogue(catalogs, Category::kPlaylists);
    memos_ = browse_test::Catalogue(catalogs, Category::kVoiceMemos);
    info_ = PlistHandle(plist_new_dict());
  }

  // The tree node whose label starts with `label`.
  wxTreeItemId Node(const wxString& label) const {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    // A stack of nodes still to visit, starting with the root, whose own label is tested as well.
    // The last child pushed is visited first, so if two siblings began with the same label the
    // later one would be returned.
    std::vector<wxTreeItemId> pending{tree->GetRootItem()};
    while (!pending.empty()) {
      const wxTreeItemId item = pending.back();
      pending.pop_back();
      if (tree->GetItemText(item).StartsWith(label)) return item;
      wxTreeItemIdValue cookie;
      for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
           child = tree->GetNextChild(item, cookie)) {
        pending.push_back(child);
      }
    }
    // An invalid id means no match, and Choose turns it into a failure that names the label.
    return wxTreeItemId();
  }

  void Choose(const char* utf8_label) {
    // The labels in the tests are UTF-8 and some are Japanese, so they are converted explicitly
    // instead of through the current locale.
    const wxTreeItemId node = Node(wxString::FromUTF8(utf8_label));
    ASSERT_TRUE(node.IsOk()) << utf8_label;
    // Unlike the combo box, the tree raises its own selection event when an item is selected from
    // code.
    wxGetApp().navigation_tree_->SelectItem(node);
    ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  }

  static const browse::MediaList& List() { return wxGetApp().device_content_view_->public_list(); }
  static Strings Shown(Field field) { return browse_test::Texts(List(), field); }
  // The model is looked up by the control's window id, so the same helper serves the genre and the
  // album list.
  static Strings FilterValues(wxDataViewCtrl* filter) {
    Strings values;
    for (const wxString& value :
         wxGetApp().device_content_view_->filter_list_model(filter->GetId())->values()) {
      values.push_back(value.utf8_string());
    }
    return values;
  }
  static std::string Hint() { return wxGetApp().status_bar_->hint()->GetLabel().utf8_string(); }

  // Picks a row of a filter list as a click on it does.
  static void PickFilter(wxDataViewCtrl* filter, unsigned row) {
    FilterListModel* model = wxGetApp().device_content_view_->filter_list_model(filter->GetId());
    // Selecting from code does not notify the program, so the event a click would cause is sent
    // separately. Row 0 is "(All)" and the values start at row 1.
    filter->Select(model->GetItem(row));
    wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, filter, model->GetItem(row));
    filter->ProcessWindowEvent(event);
  }

  TransferFrame* frame_ = nullptr;
  // These own the plists that the device context points into, so they must stay alive as long as
  // the window may read them.
  PlistHandle music_, books_, playlists_, memos_, info_;
};

TEST_F(BrowsingTest, EachNodeShowsItsRowsAndFilterListsInThePublicList) {
  // Genres follow "(All)" in order of first appearance and are told apart by case: the music rows
  // Rock, Pop, Rock, rock give "Rock", "Pop", "rock". For groups, the catalog column repeats the
  // group's name once per row, so "本棚" appears twice under Books.
  const struct {
    const char* node;
    Strings titles;
    int32_t type;
    Strings catalogs;
    Strings genres;
  } cases[] = {
      {"Music",
       {"Beautiful Day", "Help", "Yellow", "Quiet"},
       kCategoryMusic,
       {"", "", "", ""},
       {"(All)", "Rock", "Pop", "rock"}},
      {"Books",
       {"Cloud Atlas", "Kokoro", "Ukiyo"},
       kCategoryBooks,
       {"Books", "本棚", "本棚"},
       {"(All)", "Fiction", ""}},
      {"本棚",
       {"Kokoro", "Ukiyo"},
       kCategoryOneBookCollection,
       {"本棚", "本棚"},
       {"(All)", "Fiction", ""}},
      {"Playlists",
       {"Help", "Yellow", "Quiet"},
       kCategoryPlaylists,
       {"Road Trip", "Road Trip", "夜のドライブ"},
       {"(All)", "Pop", "Rock", "rock"}},
      {"夜のドライブ", {"Quiet"}, kCategoryOnePlaylist, {"夜のドライブ"}, {"(All)", "rock"}},
      {"Empty", {}, kCategoryOnePlaylist, {}, {"(All)"}},
      {"Voice Memos", {"Kitchen idea"}, kCategoryVoiceMemos, {""}, {"(All)", ""}},
  };
  ChooseDevice();
  TransferApp& app = wxGetApp();
  // The cases share one window, so each choice also has to replace the rows and filter values left
  // by the case before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    Choose(c.node);
    EXPECT_TRUE(app.right_pane_->ZLIsShown(kRightPaneContent));
    EXPECT_TRUE(app.device_content_view_->ZLIsShown(kContentPublicView));
    EXPECT_EQ(Shown(Field::kTitle), c.titles);
    EXPECT_EQ(Shown(Field::kCatalog), c.catalogs);
    // The type is that of the chosen node, not of the group: the same book rows carry
    // kCategoryBooks under Books and kCategoryOneBookCollection under "本棚".
    for (size_t row = 0; row < List().size(); ++row) EXPECT_EQ(List().Row(row).type, c.type);
    EXPECT_EQ(app.public_list_view_->GetModel(), app.device_content_view_->public_list_model());
    EXPECT_EQ(FilterValues(app.genre_filter_list_), c.genres);
    // The last value is searched for in column 0 of the control itself, so the view is checked as
    // well as its model. For "Empty" that value is "(All)".
    EXPECT_EQ(
        LeftPane::HasItemInListView(wxString::FromUTF8(c.genres.back()), app.genre_filter_list_, 0),
        true);
  }
}

TEST_F(BrowsingTest, FiltersAndTheSearchEntryNarrowTheListAndDropTicks) {
  ChooseDevice();
  Choose("Music");
  TransferApp& app = wxGetApp();
  MediaListModel* model = app.device_content_view_->public_list_model();
  // Row 0 is "Beautiful Day", which stays visible under the filter picked next. Its tick is
  // dropped all the same, so the count falls to 0 because of the filtering and not because the row
  // disappeared.
  model->SetChecked(0, true);
  PickFilter(app.genre_filter_list_, 3);  // "rock" matches "Rock" too
  EXPECT_EQ(Shown(Field::kTitle), (Strings{"Beautiful Day", "Yellow", "Quiet"}));
  EXPECT_EQ(List().ticked_count(), 0u);
  EXPECT_EQ(Hint(), "");
  // Choosing "(All)" among the albums brings back all four songs although "rock" was picked among
  // the genres, so the latest pick replaces the other list's filter.
  PickFilter(app.album_filter_list_, 0);  // "(All)"
  EXPECT_EQ(List().size(), kSongs.size());

  wxSearchCtrl* entry = app.tool_bar_->search_entry();
  // "Search" is a hint of the empty entry, never its text.
  EXPECT_TRUE(entry->GetValue().empty());
  entry->SetValue("bea");  // each change of the text runs the search
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  // "Help" matches through its artist, The Beatles, so the search covers more than the title and
  // ignores case.
  EXPECT_EQ(Shown(Field::kTitle), (Strings{"Beautiful Day", "Help"}));
  entry->SetValue("");
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  EXPECT_EQ(List().size(), kSongs.size());

  // A language change leaves the list whole.
  entry->SetValue("");
  // Menu id 89 switches to German, which the "Titel" heading below confirms.
  wxCommandEvent german(wxEVT_MENU, 89);
  app.tool_bar_->GetEventHandler()->ProcessEvent(german);
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  EXPECT_EQ(List().size(), kSongs.size());
  EXPECT_EQ(app.public_list_view_->GetColumn(2)->GetTitle(), "Titel");
}

TEST_F(BrowsingTest, CheckAllInverseAndHeadingClickShowTheHintOfTheTickedRows) {
  ChooseDevice();
  Choose("Music");
  TransferApp& app = wxGetApp();
  auto command = [&](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    app.tool_bar_->GetEventHandler()->ProcessEvent(event);
    ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  };
  command(kCheckAllId);
  EXPECT_EQ(List().ticked_count(), 4u);
  // The expected hint is built by the same function the program offers, from the count and the sum
  // of sizes: 1000 + 2000 + 3000 + 4000 = 10000.
  EXPECT_EQ(Hint(), browse::StatusHint(4, 10000).utf8_string());
  app.device_content_view_->public_list_model()->SetChecked(1, false);
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  // Row 1 is "Help" with a size of 2000, so 10000 falls to 8000.
  EXPECT_EQ(Hint(), browse::StatusHint(3, 8000).utf8_string());
  command(kInverseCheckedId);
  // Inverting three ticks out of four leaves the one row that was cleared, "Help".
  EXPECT_EQ(List().ticked_count(), 1u);
  EXPECT_EQ(List().TickedData()[0].path, "iTunes_Control/Music/F00/Help.mp3");
  EXPECT_EQ(Hint(), browse::StatusHint(1, 2000).utf8_string());
  command(kClearCheckedId);
  EXPECT_EQ(Hint(), "");

  // The tick heading ticks all, then clears all.
  wxDataViewEvent heading(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, app.public_list_view_,
                          app.public_list_view_->GetColumn(0));
  // Column 0 holds the ticks, and the heading handler is told the column through the event.
  heading.SetColumn(0);
  app.public_list_view_->ProcessWindowEvent(heading);
  EXPECT_EQ(List().ticked_count(), 4u);
  app.public_list_view_->ProcessWindowEvent(heading);
  EXPECT_EQ(List().ticked_count(), 0u);

  // Selecting rows ticks them, never unticks, and recounts.
  app.public_list_view_->Select(app.device_content_view_->public_list_model()->GetItem(2));
  wxDataViewEvent selected(wxEVT_DATAVIEW_SELECTION_CHANGED, app.public_list_view_,
                           app.device_content_view_->public_list_model()->GetItem(2));
  app.public_list_view_->ProcessWindowEvent(selected);
  EXPECT_TRUE(List().IsTicked(2));
  // Row 2 is "Yellow" with a size of 3000. No event loop runs in between, so the hint is brought
  // up to date while the event is handled.
  EXPECT_EQ(Hint(), browse::StatusHint(1, 3000).utf8_string());
}

// Every language: no two rows of the tree overlap and all are spaced alike,
// with Japanese and Latin labels mixed, whether the tree is built in the
// language or relabelled into it.
TEST_F(BrowsingTest, TreeRowsAreEvenlySpacedInEveryLanguage) {
  TransferApp& app = wxGetApp();
  wxTreeCtrl* tree = app.navigation_tree_;
  auto expect_even_rows = [tree] {
    std::vector<wxRect> rows;
    // Walks the rows from top to bottom as they are displayed, ending when no visible item
    // follows.
    for (wxTreeItemId item = tree->GetRootItem(); item.IsOk(); item = tree->GetNextVisible(item)) {
      wxRect rect;
      ASSERT_TRUE(tree->GetBoundingRect(item, rect));
      rows.push_back(rect);
    }
    // A collapsed or empty tree would pass the loop below without comparing much, so a minimum
    // number of rows is required first.
    ASSERT_GT(rows.size(), 8u);
    for (size_t i = 1; i < rows.size(); ++i) {
      // GetBottom() is the last pixel row inside a rectangle. A row at y = 0 that is 20 high ends
      // at 19, so the next must start at 20, with neither gap nor overlap.
      EXPECT_EQ(rows[i].y, rows[i - 1].GetBottom() + 1) << i;
      EXPECT_EQ(rows[i].height, rows[0].height) << i;
    }
  };
  ChooseDevice();
  for (int code : {46, 47, 89, 58, 80, 110, 112}) {
    SCOPED_TRACE(code);
    wxCommandEvent pick(wxEVT_MENU, code);
    // The tree already exists here, so the first check covers relabelling. Choosing the device
    // again afterwards covers a tree built in that language.
    app.tool_bar_->GetEventHandler()->ProcessEvent(pick);
    ASSERT_TRUE(glidepath_test::PumpUntilIdle());
    expect_even_rows();
    ChooseDevice();
    expect_even_rows();
  }
}

}  // namespace
