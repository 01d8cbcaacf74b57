// SPDX-License-Identifier: GPL-3.0-or-later
// The media list model on a real wxDataViewCtrl: the columns of each layout,
// the rows and row data of every category, ticks by click and all at once,
// filters and the search, and the filter lists.
#include "window/media_list_model.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/translation.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "catalogue_fixture.h"
#include "core/category.h"
#include "support/gui_test_support.h"
#include "window/image_util.h"
#include "window/shell/shell_test_support.h"

namespace {

using browse::Field;
using browse_test::Catalogue;
using browse_test::Group;
using browse_test::Items;
using browse_test::PlistHandle;
using browse_test::Song;
using glidepath::Catalogs;
using glidepath::Category;

// Title, genre, artist, album, milliseconds and bytes. The tests lean on details here: "Rock" and
// "rock" differ only in case, "bea" occurs in one title and in one artist, and the sizes of 5 MB,
// 1 MB, 2 MB and 1 KB make the totals in the status hints easy to tell apart.
const std::vector<Song> kSongs = {
    {"Beautiful Day", "Rock", "U-Turn", "All That", 246000, 5242880},
    {"Help", "Pop", "The Beatles", "Help!", 138000, 1048576},
    {"Yellow", "Rock", "Coldplay", "Parachutes", 269000, 2097152},
    {"Quiet", "rock", "Smith", "Parachutes", 100000, 1024},
};

// Puts a MediaListModel behind a real wxDataViewCtrl in a shown frame. A test calls Build() first,
// because the other helpers use the view and model it creates. Value() reads what the model
// answers, while TickCell() and Grab() look at the pixels, so a test can tell a changed model from
// a repainted view.
class MediaListModelTest : public testing::Test {
 protected:
  // The theme archive, where the type images come from.
  void SetUp() override { ASSERT_TRUE(TransferApp::InitServices()); }

  // An ASSERT that fails in here ends only this helper, not the test that called it.
  void Build(MediaListLayout layout) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "lists", wxPoint(0, 0), wxSize(900, 500));
    view_ = new wxDataViewCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxDV_MULTIPLE | wxDV_ROW_LINES);
    MediaListModel::AppendColumns(view_, layout);
    model_ = new MediaListModel(layout);
    view_->AssociateModel(model_);
    // A new model starts with one reference and AssociateModel adds the view's own. Giving up the
    // first one lets the model go when the view does.
    model_->DecRef();  // the view holds it
    // Collects the column of each change event, so a test can tell a change announced per row from
    // one made silently in bulk.
    view_->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED,
                [this](wxDataViewEvent& event) { changed_columns_.push_back(event.GetColumn()); });
    // Away from the rows: a pointer over a check box lights it up.
    shell_test::MoveTo(wxPoint(1500, 1100));
    frame_->Show();
    // Item rectangles, clicks and screen grabs in the tests need a window that is really on the
    // screen.
    ASSERT_TRUE(glidepath_test::WaitUntil([this] { return view_->IsShownOnScreen(); },
                                          "the list on screen"));
  }

  // The frame is null when a test has already destroyed it. Destroy() may only schedule the
  // deletion, so the events are pumped before the next test starts. Resetting the translations
  // here also covers a test that stopped early with German still set.
  void TearDown() override {
    if (frame_ != nullptr) frame_->Destroy();
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
    wxTranslations::Set(nullptr);
  }

  // The handle is released on return while the tests go on reading the rows, so Fill() must not
  // keep pointers into the catalogue.
  void FillMusic() {
    const PlistHandle music = browse_test::Music(kSongs);
    model_->Fill(kCategoryMusic, music.get());
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
  }

  wxVariant Value(unsigned row, unsigned column) const {
    wxVariant value;
    model_->GetValueByRow(value, row, column);
    return value;
  }

  // The tick cell of `row` on the screen.
  wxRect TickCell(unsigned row) const {
    // The row is scrolled into view first, since a row out of sight has no useful rectangle. The
    // position is then converted from the main window's coordinates to the screen's, which the
    // mouse helpers and Grab() take.
    const wxDataViewItem item = model_->GetItem(row);
    view_->EnsureVisible(item);
    const wxRect cell = view_->GetItemRect(item, view_->GetColumn(0));
    return wxRect(view_->GetMainWindow()->ClientToScreen(cell.GetPosition()), cell.GetSize());
  }

  // Takes a rectangle in screen coordinates and cuts it out of a picture of the frame, whose top
  // left corner is the frame's client origin. The rectangle must lie inside the frame.
  wxImage Grab(const wxRect& screen) const {
    const wxImage whole = shell_test::Grab(frame_);
    const wxPoint origin = frame_->ClientToScreen(wxPoint(0, 0));
    return whole.GetSubImage(wxRect(screen.GetPosition() - origin, screen.GetSize()));
  }

  // Compares the RGB data, three bytes a pixel. The sizes are checked first because std::equal
  // reads as many bytes from `b` as `a` has.
  static bool SameLook(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
  }

  // Owns the view as its child window, and the view holds the model: after Destroy() none of the
  // three pointers may be used.
  wxFrame* frame_ = nullptr;
  wxDataViewCtrl* view_ = nullptr;
  MediaListModel* model_ = nullptr;
  std::vector<int> changed_columns_;
};

TEST_F(MediaListModelTest, ColumnsFollowTheLayoutAndItsLanguage) {
  const struct {
    MediaListLayout layout;
    std::vector<int> widths;
    std::vector<const char*> english;
    std::vector<const char*> german;
  } cases[] = {
      {MediaListLayout::kPublic,
       {50, 50, 150, 60, 55, 80, 100, 150},
       {"√", "Type", "Title", "Time", "Size", "Genres", "Artists", "Albums"},
       {"√", "Typ", "Titel", "Dauer", "Größe", "Genres", "Interpreten", "Alben"}},
      {MediaListLayout::kPicture,
       {50, 50, 80, 150, 80},
       {"√", "Type", "Title", "Time", "Size"},
       {"√", "Typ", "Titel", "Dauer", "Größe"}},
  };
  // The prefix has to be known before AddCatalog looks for the German catalogue.
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GLIDEPATH_STAGE_DIR "/Language");
  for (const auto& c : cases) {
    Build(c.layout);
    ASSERT_EQ(view_->GetColumnCount(), c.widths.size());
    for (unsigned i = 0; i < view_->GetColumnCount(); ++i) {
      const wxDataViewColumn* column = view_->GetColumn(i);
      // GTK stretches the last column over the room left; Time and Size
      // take at least the width of their widest text.
      const wxString heading = wxString::FromUTF8(c.english[i]);
      // These two columns may be wider than the listed width, so only lower bounds are checked for
      // them.
      if (heading == "Time" || heading == "Size") {
        EXPECT_GE(column->GetWidth(), c.widths[i]) << i;
        EXPECT_GT(column->GetWidth(),
                  view_->GetTextExtent(heading == "Size" ? "1023.99MB" : "88:88:88").x)
            << i;
      } else if (i + 1 < view_->GetColumnCount()) {
        EXPECT_EQ(column->GetWidth(), c.widths[i]) << i;
      } else {
        EXPECT_GE(column->GetWidth(), c.widths[i]);
      }
      EXPECT_EQ(column->GetTitle().utf8_string(), c.english[i]) << i;
      EXPECT_EQ(column->GetAlignment(), wxALIGN_CENTER_HORIZONTAL) << i;
      EXPECT_TRUE(column->IsResizeable()) << i;
      EXPECT_FALSE(column->IsSortable()) << i;
    }
    EXPECT_EQ(view_->GetColumn(0)->GetRenderer()->GetVariantType(), "bool");
    EXPECT_EQ(view_->GetColumn(0)->GetRenderer()->GetMode(), wxDATAVIEW_CELL_ACTIVATABLE);
    EXPECT_NE(wxDynamicCast(view_->GetColumn(1)->GetRenderer(), wxDataViewBitmapRenderer), nullptr);

    auto* translations = new wxTranslations;
    // wxTranslations takes ownership of the object, so it is not deleted here.
    wxTranslations::Set(translations);
    translations->SetLanguage("de_DE");
    ASSERT_TRUE(translations->AddCatalog("language"));
    // Only the headings are set anew; the columns built in English stay.
    MediaListModel::SetupString(view_, c.layout);
    for (unsigned i = 0; i < view_->GetColumnCount(); ++i) {
      EXPECT_EQ(view_->GetColumn(i)->GetTitle().utf8_string(), c.german[i]) << i;
    }
    // The next layout is built with English headings again, so the German ones must be gone before
    // the loop goes on.
    wxTranslations::Set(nullptr);
    frame_->Destroy();
    // Keeps TearDown from destroying the same frame a second time.
    frame_ = nullptr;
  }
}

TEST_F(MediaListModelTest, EveryCategoryShowsItsRowsRowDataAndTypeImage) {
  Catalogs catalogs;
  catalogs.music = Items({kSongs[0]});
  // 5400000 ms is 90 minutes, shown as 1:30:0 without padding zeros; 700 << 20 bytes is 700.00MB.
  catalogs.movies = Items({{"A Movie", "Drama", "Studio", "", 5400000, 700 << 20}});
  catalogs.tv_shows = Items({{"Pilot", "Comedy", "Network", "Season 1", 1320000, 300 << 20}});
  catalogs.podcasts = Items({{"Episode 12", "News", "Host", "Daily", 1800000, 20 << 20}});
  catalogs.audiobooks = Items({{"Chapter 1", "Fiction", "Reader", "Saga", 3600000, 30 << 20}});
  catalogs.ringtones = Items({{"Chime", "", "", "", 3000, 4096}});
  // Two groups of one book each: the category lists both as two rows, while a single collection
  // lists just its own.
  catalogs.books = {Group("Novels", {{"Dune", "SF", "Herbert", ""}}),
                    Group("Manuals", {{"Router", "", "", ""}})};
  // Books show this date in the Time column, where songs show their duration.
  catalogs.books[0].items[0].date = "2024-03-01 09:30";
  catalogs.playlists = {Group("Road", {kSongs[1]}), Group("Late", {kSongs[2]})};
  // Name and title differ on purpose: the Title column has to show the name.
  glidepath::MediaItem memo;
  memo.name = "Kitchen plans";
  memo.title = "Recording 4";
  memo.time_ms = 61000;
  memo.size = 2048;
  catalogs.voice_memos = {memo};
  // Kept outside the table because four cases borrow from these two: plist_array_get_item returns
  // a node that still belongs to the array. They have to outlive the loop.
  const PlistHandle books = Catalogue(catalogs, Category::kBooks);
  const PlistHandle playlists = Catalogue(catalogs, Category::kPlaylists);

  const struct {
    int32_t kind;
    // A case sets either `owned`, for a catalogue made just for it, or `catalogue`, for one
    // borrowed from the handles above.
    PlistHandle owned;
    plist_t catalogue;
    const char* image;
    size_t rows;
    std::vector<std::string> first_row;  // Title to Albums
    std::string catalog;
  } cases[] = {
      {kCategoryMusic,
       Catalogue(catalogs, Category::kMusic),
       nullptr,
       "music",
       1,
       {"Beautiful Day", "0:4:6", "5.00MB", "Rock", "U-Turn", "All That"},
       ""},
      {kCategoryMovies,
       Catalogue(catalogs, Category::kMovies),
       nullptr,
       "movie",
       1,
       {"A Movie", "1:30:0", "700.00MB", "Drama", "Studio", ""},
       ""},
      {kCategoryTVShows,
       Catalogue(catalogs, Category::kTvShows),
       nullptr,
       "tv_show",
       1,
       {"Pilot", "0:22:0", "300.00MB", "Comedy", "Network", "Season 1"},
       ""},
      {kCategoryPodcasts,
       Catalogue(catalogs, Category::kPodcasts),
       nullptr,
       "podcast",
       1,
       {"Episode 12", "0:30:0", "20.00MB", "News", "Host", "Daily"},
       ""},
      {kCategoryAudiobooks,
       Catalogue(catalogs, Category::kAudiobooks),
       nullptr,
       "audiobook",
       1,
       {"Chapter 1", "1:0:0", "30.00MB", "Fiction", "Reader", "Saga"},
       ""},
      {kCategoryBooks,
       nullptr,
       books.get(),
       "book",
       2,
       {"Dune", "2024-03-01 09:30", "", "SF", "Herbert", ""},
       "Novels"},
      {kCategoryOneBookCollection,
       nullptr,
       plist_array_get_item(books.get(), 1),
       "book",
       1,
       {"Router", "", "", "", "", ""},
       "Manuals"},
      {kCategoryRingtones,
       Catalogue(catalogs, Category::kRingtones),
       nullptr,
       "ringtone",
       1,
       {"Chime", "0:0:3", "4.00KB", "", "", ""},
       ""},
      {kCategoryPlaylists,
       nullptr,
       playlists.get(),
       "playlist",
       2,
       {"Help", "0:2:18", "1.00MB", "Pop", "The Beatles", "Help!"},
       "Road"},
      {kCategoryOnePlaylist,
       nullptr,
       plist_array_get_item(playlists.get(), 1),
       "playlist",
       1,
       {"Yellow", "0:4:29", "2.00MB", "Rock", "Coldplay", "Parachutes"},
       "Late"},
      {kCategoryVoiceMemos,
       Catalogue(catalogs, Category::kVoiceMemos),
       nullptr,
       "voice_memo",
       1,
       {"Kitchen plans", "0:1:1", "2.00KB", "", "", ""},
       ""},
  };
  Build(MediaListLayout::kPublic);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The same model is filled again for each category, so rows left over from the one before
    // would show up in the count.
    model_->Fill(c.kind, c.owned != nullptr ? c.owned.get() : c.catalogue);
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
    ASSERT_EQ(model_->GetCount(), c.rows);
    // A rectangle for the last row proves that the view, and not just the model, has learned of
    // the new rows.
    EXPECT_FALSE(view_->GetItemRect(model_->GetItem(c.rows - 1)).IsEmpty());
    EXPECT_FALSE(Value(0, 0).GetBool());
    // Columns 0 and 1 are the tick and the type image, so column 2 matches the first text of the
    // case and column 7 the sixth.
    for (unsigned column = 2; column < 8; ++column) {
      EXPECT_EQ(Value(0, column).GetString().utf8_string(), c.first_row[column - 2]) << column;
    }
    const browse::MediaRow& row = model_->list().Row(0);
    EXPECT_EQ(row.type, c.kind);
    // The name of the group has no column of its own but stays readable from the row data; it is
    // empty for ungrouped categories.
    EXPECT_EQ(model_->list().Text(0, Field::kCatalog), c.catalog);

    wxBitmap shown;
    // Takes the bitmap out of the variant; it is then compared pixel by pixel with the image
    // resource.
    shown << Value(0, 1);
    const wxBitmap icon =
        ImageUtil::GetBitmapResource(wxString::Format("image/client/navigation/%s.png", c.image));
    ASSERT_TRUE(shown.IsOk());
    EXPECT_TRUE(SameLook(shown.ConvertToImage(), icon.ConvertToImage()));
  }
}

TEST_F(MediaListModelTest, PictureRowsShowTitleTimeAndSize) {
  Catalogs catalogs;
  glidepath::MediaItem photo;
  // The title shown is the bare file name, IMG_0007, without folders and extension, while the row
  // data keeps the full path.
  photo.path = "DCIM\\100APPLE\\IMG_0007.PNG";
  photo.date = "2023-07-14 18:02";
  photo.size = 3 << 20;
  catalogs.camera_roll = {photo};
  const PlistHandle roll = Catalogue(catalogs, Category::kCameraRoll);
  Build(MediaListLayout::kPicture);
  model_->Fill(kCategoryCameraRoll, roll.get());
  ASSERT_EQ(model_->GetCount(), 1u);
  EXPECT_EQ(Value(0, 2).GetString(), "IMG_0007");
  EXPECT_EQ(Value(0, 3).GetString(), "2023-07-14 18:02");
  EXPECT_EQ(Value(0, 4).GetString(), "3.00MB");
  EXPECT_EQ(model_->list().Text(0, Field::kPath), photo.path);
}

TEST_F(MediaListModelTest, AClickOnTheCheckBoxFlipsItAndAnnouncesTheChange) {
  Build(MediaListLayout::kPublic);
  FillMusic();
  // The second round clicks the same box again, so the tick has to go and the hint has to become
  // empty.
  for (bool ticked : {true, false}) {
    // Cleared in each round so that the check below sees exactly one event per click.
    changed_columns_.clear();
    const wxRect box = TickCell(1);
    shell_test::MoveTo(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
    // Lets the pointer's move be handled before the button goes down.
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
    shell_test::Press();
    shell_test::Release();
    ASSERT_TRUE(glidepath_test::WaitUntil([&] { return model_->list().IsTicked(1) == ticked; },
                                          "the click to reach the tick"))
        << ticked;
    EXPECT_EQ(changed_columns_, std::vector<int>{0});
    EXPECT_EQ(model_->StatusHint(), ticked ? "Select 1 file, total 1.00MB" : "");
    EXPECT_FALSE(model_->list().IsTicked(0));
  }
}

TEST_F(MediaListModelTest, TickingOneRowAnnouncesItAndTheViewShowsIt) {
  Build(MediaListLayout::kPublic);
  FillMusic();
  // Row 2 is the song of 2097152 bytes, hence the 2.00MB in the hint.
  model_->SetChecked(2, true);
  model_->SetChecked(2, true);  // no change, nothing announced
  EXPECT_EQ(changed_columns_, std::vector<int>{0});
  EXPECT_TRUE(Value(2, 0).GetBool());
  EXPECT_EQ(model_->StatusHint(), "Select 1 file, total 2.00MB");
  // Rows 0 and 2 share their background colour.
  EXPECT_TRUE(glidepath_test::WaitUntil(
      [&] { return !SameLook(Grab(TickCell(2)), Grab(TickCell(0))); }, "the tick cells to differ"));
}

TEST_F(MediaListModelTest, CheckAllAndInverseRepaintOnceAndGiveTheHint) {
  Build(MediaListLayout::kPublic);
  FillMusic();
  model_->SetChecked(2, true);
  ASSERT_TRUE(glidepath_test::WaitUntil(
      [&] { return !SameLook(Grab(TickCell(2)), Grab(TickCell(0))); }, "the tick cells to differ"));
  // The reference for row 0 further down. It serves because the two rows share their background,
  // so only the tick can make the cells differ.
  const wxImage ticked = Grab(TickCell(2));
  changed_columns_.clear();

  MediaListModel::CheckAll(view_, true);
  EXPECT_TRUE(changed_columns_.empty());  // no announcement per row
  // The sizes add up to 8389632 bytes; the 1 KB song is too small to show in two decimals.
  EXPECT_EQ(model_->StatusHint(), "Select 4 files, total 8.00MB");
  // Without an event per row, the pixels are the proof that the view was told to repaint.
  EXPECT_TRUE(glidepath_test::WaitUntil([&] { return SameLook(Grab(TickCell(0)), ticked); },
                                        "the tick cells to look alike"));

  // Leaves rows 0 and 2 ticked, so the inversion must tick rows 1 and 3: 1048576 + 1024 bytes,
  // shown as 1.00MB.
  model_->SetChecked(1, false);
  model_->SetChecked(3, false);
  MediaListModel::InverseChecked(view_);
  EXPECT_EQ(model_->StatusHint(), "Select 2 files, total 1.00MB");
  std::vector<bool> ticks;
  for (unsigned row = 0; row < 4; ++row) ticks.push_back(Value(row, 0).GetBool());
  EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(glidepath_test::WaitUntil([&] { return !SameLook(Grab(TickCell(0)), ticked); },
                                        "the tick cells to differ"));

  MediaListModel::CheckAll(view_, false);
  EXPECT_EQ(model_->StatusHint(), "");
}

TEST_F(MediaListModelTest, ASelectionIsTickedInOneGoAndNeverUnticksARow) {
  Build(MediaListLayout::kPublic);
  FillMusic();
  // Row 1 is ticked before it becomes part of the selection; a CheckItems that toggled would clear
  // it.
  model_->SetChecked(1, true);
  ASSERT_TRUE(glidepath_test::WaitUntil(
      [&] { return !SameLook(Grab(TickCell(1)), Grab(TickCell(3))); }, "the tick cells to differ"));
  const wxImage ticked = Grab(TickCell(1));  // rows 1 and 3 share their colour
  changed_columns_.clear();
  wxDataViewItemArray selection;
  for (unsigned row : {0u, 1u, 3u}) selection.push_back(model_->GetItem(row));
  view_->SetSelections(selection);
  wxDataViewItemArray selected;
  // The selection is read back from the view, so CheckItems gets the items as the control reports
  // them.
  view_->GetSelections(selected);

  MediaListModel::CheckItems(view_, selected);
  EXPECT_TRUE(changed_columns_.empty());
  std::vector<bool> ticks;
  for (unsigned row = 0; row < 4; ++row) ticks.push_back(Value(row, 0).GetBool());
  EXPECT_EQ(ticks, (std::vector<bool>{true, true, false, true}));
  // Rows 0, 1 and 3 are 5 MB, 1 MB and 1 KB, shown as 6.00MB.
  EXPECT_EQ(model_->StatusHint(), "Select 3 files, total 6.00MB");
  view_->UnselectAll();  // the selection's own colour would hide the tick
  EXPECT_TRUE(glidepath_test::WaitUntil([&] { return SameLook(Grab(TickCell(3)), ticked); },
                                        "the tick cells to look alike"));
}

TEST_F(MediaListModelTest, FiltersAndSearchRebuildTheViewWithoutTicks) {
  Build(MediaListLayout::kPublic);
  FillMusic();
  const struct {
    // The steps run in order on one model. Each must start from the full list and not from the
    // rows shown before: after the search without a match, the empty search brings back all four.
    std::function<void()> rebuild;
    std::vector<std::string> titles;
  } cases[] = {
      {[&] { model_->ShowFiltered(Field::kGenre, "rock"); }, {"Beautiful Day", "Yellow", "Quiet"}},
      {[&] { model_->ShowFiltered(Field::kAlbum, "(All)"); },
       {"Beautiful Day", "Help", "Yellow", "Quiet"}},
      {[&] { model_->ShowSearched("bea"); }, {"Beautiful Day", "Help"}},
      {[&] { model_->ShowSearched("nothing like it"); }, {}},
      {[&] { model_->ShowSearched(""); }, {"Beautiful Day", "Help", "Yellow", "Quiet"}},
  };
  // The genre filter ignores case, so "rock" also finds both "Rock" songs. The search for "bea"
  // finds "Help" through its artist, The Beatles.
  for (const auto& c : cases) {
    // Ticks the shown rows first; otherwise the check for unticked rows would prove nothing.
    MediaListModel::CheckAll(view_, true);
    c.rebuild();
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
    std::vector<std::string> titles;
    for (unsigned row = 0; row < model_->GetCount(); ++row) {
      titles.push_back(Value(row, 2).GetString().utf8_string());
      EXPECT_FALSE(Value(row, 0).GetBool());
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(model_->StatusHint(), "");
    // With no titles, size() - 1 would wrap around to a huge row number.
    if (!c.titles.empty()) {
      EXPECT_FALSE(view_->GetItemRect(model_->GetItem(c.titles.size() - 1)).IsEmpty());
    }
  }
}

TEST_F(MediaListModelTest, FilterListsShowAllThenTheValuesAndTheirSelection) {
  // Build() is not used here, but the frame still goes into frame_ so that TearDown destroys it.
  frame_ = new wxFrame(nullptr, wxID_ANY, "filters", wxPoint(0, 0), wxSize(400, 300));
  auto* filter = new wxDataViewCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxDV_SINGLE | wxDV_ROW_LINES);
  FilterListModel::AppendColumn(filter);
  auto* values = new FilterListModel;
  filter->AssociateModel(values);
  // As in Build(), the view's reference is the one that remains.
  values->DecRef();
  frame_->Show();

  browse::MediaList list;
  const PlistHandle music = browse_test::Music(kSongs);
  list.Fill(kCategoryMusic, music.get());
  // The values come from a plain MediaList, without a model or view of its own.
  values->SetValues(list.FilterValues(Field::kGenre));
  EXPECT_TRUE(glidepath_test::PumpUntilIdle());
  std::vector<std::string> shown;
  for (unsigned row = 0; row < values->GetCount(); ++row) {
    wxVariant value;
    values->GetValueByRow(value, row, 0);
    shown.push_back(value.GetString().utf8_string());
  }
  // "(All)" leads, then each genre in the order of its first song. "Rock" appears once for its two
  // songs, while "rock" is a separate entry, although filtering by genre treats both alike.
  EXPECT_EQ(shown, (std::vector<std::string>{"(All)", "Rock", "Pop", "rock"}));

  filter->Select(values->GetItem(3));
  // The selected item is mapped back to its value by its row, so the values and the rows must keep
  // the same order.
  EXPECT_EQ(values->values()[values->GetRow(filter->GetSelection())], "rock");
  // Setting values replaces the old list, even while a row that no longer exists is selected.
  values->SetValues({"(All)"});
  EXPECT_EQ(values->GetCount(), 1u);
}

}  // namespace
