// SPDX-License-Identifier: GPL-3.0-or-later
// Export requests from the rows a list shows: ticked rows, or every row
// shown when none is ticked and the command allows it.
#include "core/export/list_selection.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

namespace {

using browse_test::Song;
using export_selection::Rows;

// Keeps the order of the request, so comparing the result checks the order of the rows as well as
// which were chosen.
std::vector<std::string> Titles(const ExportCatalogInfo& request) {
  std::vector<std::string> titles;
  for (const ExportItemInfo& item : request.items) titles.push_back(item.title.utf8_string());
  return titles;
}

TEST(ListSelectionTest, TickedRowsOrEveryRowShown) {
  // "Quiet" has its genre in lower case, so the filter on "Rock" must ignore case to show it.
  const auto music = browse_test::Music(
      {{"Beautiful Day", "Rock"}, {"Help", "Pop"}, {"Yellow", "Rock"}, {"Quiet", "rock"}});
  const struct {
    const char* name;
    // Ticks are positions among the rows shown. With the filter on, these are "Beautiful Day",
    // "Yellow" and "Quiet", so tick 2 means "Quiet", whereas in the full list it would be
    // "Yellow". The ticks {3, 1} expect "Help" before "Quiet": list order counts, not ticking
    // order.
    std::vector<size_t> ticks;
    bool filtered;  // only the rock songs shown
    // The two values differ only when nothing is ticked: kTicked then gives an empty request,
    // kTickedElseShown the rows shown.
    Rows rows;
    std::vector<std::string> expected;
  } cases[] = {
      {"button, nothing ticked",
       {},
       false,
       Rows::kTickedElseShown,
       {"Beautiful Day", "Help", "Yellow", "Quiet"}},
      {"checked, nothing ticked", {}, false, Rows::kTicked, {}},
      {"button, two ticked", {1, 3}, false, Rows::kTickedElseShown, {"Help", "Quiet"}},
      {"checked, two ticked", {3, 1}, false, Rows::kTicked, {"Help", "Quiet"}},
      {"button, filtered", {}, true, Rows::kTickedElseShown, {"Beautiful Day", "Yellow", "Quiet"}},
      {"checked, filtered and ticked", {2}, true, Rows::kTicked, {"Quiet"}},
  };
  for (const auto& c : cases) {
    browse::MediaList list;
    list.Fill(kCategoryMusic, music.get());
    // The filter has to come before the ticks, since it decides which row a position refers to.
    if (c.filtered) list.ShowFiltered(browse::Field::kGenre, "Rock");
    for (size_t row : c.ticks) list.SetTicked(row, true);
    const ExportCatalogInfo request = export_selection::FromList(list, c.rows);
    EXPECT_EQ(Titles(request), c.expected) << c.name;
    EXPECT_EQ(request.type, kCategoryMusic) << c.name;
    // The selection leaves the destination empty, so whoever runs the export has to set the
    // folder.
    EXPECT_TRUE(request.folder.empty()) << c.name;
    for (const ExportItemInfo& item : request.items) {
      // The path contains the title, so this catches a row that mixes the path of one song with
      // the title of another.
      EXPECT_EQ(item.path, "iTunes_Control/Music/F00/" + item.title + ".mp3") << c.name;
      EXPECT_TRUE(item.catalog.empty()) << c.name;
    }
  }
}

TEST(ListSelectionTest, RowsOfPlaylistsKeepTheirPlaylistAndVoiceMemosTheirShownName) {
  glidepath::Catalogs catalogs;
  // "Help" is in both playlists, so 1 + 2 songs give three rows: index 0 is from "Road ", whose
  // final space must survive, and index 2 is the second song of "Gym".
  catalogs.playlists = {browse_test::Group("Road ", {{"Help"}}),
                        browse_test::Group("Gym", {{"Help"}, {"Yellow"}})};
  glidepath::MediaItem memo;
  memo.title = "Recording 1";
  // Both name and title are set, and the request must carry the name.
  memo.name = "Kitchen idea";
  memo.path = "Recordings/20240101 120000.m4a";
  catalogs.voice_memos = {memo};
  const auto playlists = browse_test::Catalogue(catalogs, glidepath::Category::kPlaylists);
  const auto memos = browse_test::Catalogue(catalogs, glidepath::Category::kVoiceMemos);

  browse::MediaList list;
  list.Fill(kCategoryPlaylists, playlists.get());
  ExportCatalogInfo request = export_selection::FromList(list, Rows::kTickedElseShown);
  ASSERT_EQ(request.items.size(), 3u);
  EXPECT_EQ(request.items[0].catalog, "Road ");
  EXPECT_EQ(request.items[2].catalog, "Gym");
  EXPECT_EQ(request.items[2].title, "Yellow");

  // Filling the same list again must replace its rows and category: one memo is expected
  // afterwards, not four rows.
  list.Fill(kCategoryVoiceMemos, memos.get());
  request = export_selection::FromList(list, Rows::kTickedElseShown);
  ASSERT_EQ(request.items.size(), 1u);
  EXPECT_EQ(request.type, kCategoryVoiceMemos);
  EXPECT_EQ(request.items[0].title, "Kitchen idea");
}

}  // namespace
