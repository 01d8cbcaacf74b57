// SPDX-License-Identifier: GPL-3.0-or-later
// Export requests read from catalogues: walks, keys and the names files get.
#include "core/export/export_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using Keys = std::initializer_list<std::pair<const char*, const char*>>;

// Builds a dictionary whose entries are strings. libplist hands a node over to the container it is
// put in, so the result belongs to the caller only until Group or another parent takes it, and
// from then on plist_free on the root releases it. A key left out of the list is absent from the
// dictionary, which differs from a key with an empty string.
plist_t Item(Keys keys) {
  plist_t item = plist_new_dict();
  for (const auto& key : keys) plist_dict_set_item(item, key.first, plist_new_string(key.second));
  return item;
}

// A catalogue or group dictionary; `label` is its "catalog" or "name" entry.
plist_t Group(std::initializer_list<plist_t> items, const char* label_key = nullptr,
              const char* label = nullptr) {
  plist_t group = plist_new_dict();
  plist_t array = plist_new_array();
  for (plist_t item : items) plist_array_append_item(array, item);
  // The count comes from the same list that fills the array, so "number" and "item" agree in the
  // catalogues built here.
  plist_dict_set_item(group, "number", plist_new_uint(items.size()));
  plist_dict_set_item(group, "item", array);
  // Without a label key the dictionary has no group name, as for the music catalogue. With one,
  // label must be given too, because it goes to plist_new_string as it is.
  if (label_key != nullptr) plist_dict_set_item(group, label_key, plist_new_string(label));
  return group;
}

// Joins groups under one root, the form the book and playlist readers take. The groups are handed
// over, so the tests free just this array.
plist_t Array(std::initializer_list<plist_t> groups) {
  plist_t array = plist_new_array();
  for (plist_t group : groups) plist_array_append_item(array, group);
  return array;
}

struct Row {
  const char* path;
  const char* catalog;
  const char* title;
};

void ExpectRows(const ExportItemList& list, std::initializer_list<Row> rows) {
  // A fatal assertion leaves this function only, so the loop below can't index past the end of the
  // list, while the calling test carries on.
  ASSERT_EQ(list.size(), rows.size());
  size_t i = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(list[i].path.utf8_string(), row.path) << i;
    EXPECT_EQ(list[i].catalog.utf8_string(), row.catalog) << i;
    EXPECT_EQ(list[i].title.utf8_string(), row.title) << i;
    ++i;
  }
}

TEST(ExportReaderTest, WholeCategoryInCatalogueOrder) {
  // Two songs share the title "One" but differ in path, and both must come through. The one
  // without a title must give a row with an empty title, not be dropped.
  plist_t music = Group({Item({{"title", "One"}, {"path", "M/1.mp3"}}),
                         Item({{"path", "M/2.mp3"}}),  // no title
                         Item({{"title", "One"}, {"path", "M/3.mp3"}})});
  ExportItemList list;
  export_reader::GetExportList(list, music);
  ExpectRows(list, {{"M/1.mp3", "", "One"}, {"M/2.mp3", "", ""}, {"M/3.mp3", "", "One"}});
  // Readers append.
  export_reader::GetExportList(list, music);
  // The second read adds its 3 rows to the 3 already there. Tests that reuse a list for another
  // check therefore clear it first.
  EXPECT_EQ(list.size(), 6u);
  plist_free(music);
}

TEST(ExportReaderTest, CataloguesWithoutItemsGiveNothing) {
  plist_t no_items = plist_new_dict();
  plist_t not_an_array = plist_new_dict();
  plist_dict_set_item(not_an_array, "item", plist_new_string("x"));
  plist_t empty = Group({});
  ExportItemList list;
  // The four cases are a missing "item", an "item" that is a string, an empty array and no
  // catalogue at all. The cast is needed because the type of a braced list is deduced only when
  // its elements have the same type.
  for (plist_t catalogue : {no_items, not_an_array, empty, static_cast<plist_t>(nullptr)}) {
    export_reader::GetExportList(list, catalogue);
    export_reader::GetPictureExportList(list, catalogue);
    export_reader::GetBookExportList(list, catalogue);
    export_reader::GetPlaylistExportList(list, catalogue);
    export_reader::GetSubPlaylistExportList(list, catalogue);
  }
  // One check covers the 20 calls above: readers append, so a row added by one of them would still
  // be here.
  EXPECT_TRUE(list.empty());
  for (plist_t catalogue : {no_items, not_an_array, empty}) plist_free(catalogue);
}

TEST(ExportReaderTest, BooksAndPlaylistsCarryTheirGroupName) {
  // The space at the end of "Poems " is deliberate test data: the group name has to reach the rows
  // untrimmed.
  plist_t books =
      Array({Group({Item({{"title", "A"}, {"path", "Books/a.epub"}}),
                    Item({{"title", "B"}, {"path", "Books/b.pdf"}})},
                   "catalog", "Novels"),
             Group({Item({{"title", "C"}, {"path", "Books/c.epub"}})}, "catalog", "Poems ")});
  ExportItemList list;
  export_reader::GetBookExportList(list, books);
  ExpectRows(list, {{"Books/a.epub", "Novels", "A"},
                    {"Books/b.pdf", "Novels", "B"},
                    {"Books/c.epub", "Poems ", "C"}});
  list.clear();
  // This reader takes a single group instead of the array of groups. The node is borrowed from
  // books, so it must be used before books is freed and must not be freed itself.
  export_reader::GetSubBookExportList(list, plist_array_get_item(books, 1));
  ExpectRows(list, {{"Books/c.epub", "Poems ", "C"}});
  plist_free(books);

  // A song in two playlists is exported once for each.
  plist_t playlists =
      Array({Group({Item({{"title", "S"}, {"path", "M/s.mp3"}})}, "name", "Road Trip"),
             Group({Item({{"title", "S"}, {"path", "M/s.mp3"}}),
                    Item({{"title", "T"}, {"path", "M/t.mp3"}})},
                   "name", "Gym")});
  list.clear();
  export_reader::GetPlaylistExportList(list, playlists);
  // Two different songs give three rows, since the path M/s.mp3 is listed under both names and the
  // rows keep the order of the playlists.
  ExpectRows(list,
             {{"M/s.mp3", "Road Trip", "S"}, {"M/s.mp3", "Gym", "S"}, {"M/t.mp3", "Gym", "T"}});
  list.clear();
  export_reader::GetSubPlaylistExportList(list, plist_array_get_item(playlists, 0));
  ExpectRows(list, {{"M/s.mp3", "Road Trip", "S"}});
  plist_free(playlists);
}

// A memo is named as the list shows it, whichever way it is exported.
TEST(ExportReaderTest, VoiceMemosAreNamedAsTheListShowsThem) {
  // The three memos cover the choice of title: a filled "name" wins over "title", while an empty
  // "name" and a missing one both fall back to "title".
  plist_t memos = Group(
      {Item({{"name", "Lecture"}, {"title", "20240101 101010"}, {"path", "Recordings/1.m4a"}}),
       Item({{"name", ""}, {"title", "20240102 090000"}, {"path", "Recordings/2.m4a"}}),
       Item({{"title", "20240103 080000"}, {"path", "Recordings/3.m4a"}})});
  ExportItemList list;
  export_reader::GetVoiceMemoExportList(list, memos);
  ExpectRows(list, {{"Recordings/1.m4a", "", "Lecture"},
                    {"Recordings/2.m4a", "", "20240102 090000"},
                    {"Recordings/3.m4a", "", "20240103 080000"}});
  // The title function is also checked on a single item, so that a caller using it directly gets
  // the same name as the exported row.
  EXPECT_EQ(
      export_reader::VoiceMemoTitle(plist_array_get_item(plist_dict_get_item(memos, "item"), 0)),
      "Lecture");
  plist_free(memos);
}

TEST(ExportReaderTest, PicturesAreNamedAfterTheirFiles) {
  struct Case {
    const char* path;
    const char* title;
  };
  // The title is what follows the last slash or backslash, less the last extension: "clip.tar.gz"
  // loses only ".gz". A name without a dot stays whole, and so does ".hidden", whose only dot
  // comes first and would otherwise leave nothing.
  const Case cases[] = {
      {"DCIM/100APPLE/IMG_0001.JPG", "IMG_0001"},
      {"DCIM\\100APPLE\\IMG_0007.PNG", "IMG_0007"},
      {"DCIM/clip.tar.gz", "clip.tar"},
      {"DCIM/README", "README"},
      {"DCIM/.hidden", ".hidden"},
      {"IMG_0002.HEIC", "IMG_0002"},
      {"", ""},
  };
  ExportItemList list;
  plist_t pictures = plist_new_dict();
  plist_t items = plist_new_array();
  for (const Case& c : cases) {
    EXPECT_EQ(export_reader::PictureTitle(wxString::FromUTF8(c.path)), c.title) << c.path;
    // The item has no title entry, so the titles checked below can only come from the path.
    plist_array_append_item(items, Item({{"path", c.path}, {"time", "2024-01-01 10:00"}}));
  }
  plist_dict_set_item(pictures, "item", items);
  export_reader::GetPictureExportList(list, pictures);
  // The empty path must give a row as well. The equal sizes also let the loop pair row i with case
  // i.
  ASSERT_EQ(list.size(), std::size(cases));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].path, cases[i].path);  // unchanged, back-slashes and all
    EXPECT_EQ(list[i].title, cases[i].title);
    EXPECT_TRUE(list[i].catalog.empty());
  }
  plist_free(pictures);
}

}  // namespace
