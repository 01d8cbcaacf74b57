// SPDX-License-Identifier: GPL-3.0-or-later
// Rows copied out of every kind of catalogue: which texts each column shows,
// the data each row carries, and what gaps in a catalogue give.
#include "core/browse/media_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "core/category.h"
#include "core/util/zl_string_helper.h"

namespace {

using browse::Field;
using browse::MediaRows;
using browse::ReadRows;
using browse_test::Catalogue;
using browse_test::Group;
using browse_test::Items;
using browse_test::PlistHandle;
using browse_test::Song;
using glidepath::Catalogs;
using glidepath::Category;

// Builds catalogues of each layout, reads them with ReadRows and compares the texts and data of
// the resulting rows. Most catalogues come from the shared fixture; those with wrong types or
// missing parts are put together node by node. The kind passed to ReadRows decides how a catalogue
// is walked and is stored in each row. The rows own their texts, and equal genres, artists or
// albums share one numbered tag, which the last tests check.
std::string Text(const MediaRows& rows, size_t row, Field field) {
  return rows.Cell(row, field).utf8_string();
}

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// Gives one text per row in row order, so comparing the result with a list checks the number of
// rows as well as their contents.
std::vector<std::string> Column(const MediaRows& rows, Field field) {
  std::vector<std::string> texts;
  for (size_t row = 0; row < rows.size(); ++row) texts.push_back(Text(rows, row, field));
  return texts;
}

// The second song has an empty genre, non-ASCII letters and a length of over an hour, so the same
// checks cover those cases for each category.
const std::vector<Song> kTwoSongs = {
    {"Morning River", "Rock", "Northbound", "Tide Tables", 225000, 5242880},
    {"Kōji no Uta", "", "Kōji Arakawa", "Paper Moons", 3725000, 1536},
};

TEST(MediaRowsTest, StandardCategoriesShowFormattedTimeAndSizeAndCarryTheirCode) {
  const struct {
    // A pointer to member names the list to fill, so one loop body can serve categories that live
    // in different fields of Catalogs.
    std::vector<glidepath::MediaItem> Catalogs::*items;
    Category category;
    int32_t kind;
  } cases[] = {
      {&Catalogs::music, Category::kMusic, kCategoryMusic},
      {&Catalogs::movies, Category::kMovies, kCategoryMovies},
      {&Catalogs::tv_shows, Category::kTvShows, kCategoryTVShows},
      {&Catalogs::podcasts, Category::kPodcasts, kCategoryPodcasts},
      {&Catalogs::audiobooks, Category::kAudiobooks, kCategoryAudiobooks},
      {&Catalogs::ringtones, Category::kRingtones, kCategoryRingtones},
  };
  for (const auto& c : cases) {
    // The same checks run for each kind, so the trace names the kind in a failure message.
    SCOPED_TRACE(c.kind);
    Catalogs catalogs;
    catalogs.*c.items = Items(kTwoSongs);
    const PlistHandle catalogue = Catalogue(catalogs, c.category);
    const MediaRows rows = ReadRows(c.kind, catalogue.get());
    ASSERT_EQ(rows.size(), 2u);
    for (size_t row = 0; row < 2; ++row) {
      const Song& song = kTwoSongs[row];
      EXPECT_EQ(rows[row].type, c.kind);
      EXPECT_EQ(rows[row].size, song.size);
      EXPECT_EQ(Text(rows, row, Field::kTitle), song.title);
      // Time and size are compared with the formatting helpers here; the literal texts after the
      // loop pin down the format itself, which a comparison with the helper cannot do.
      EXPECT_EQ(Text(rows, row, Field::kTime),
                Utf8(ZLStringHelper::GetTimeFromMilliseconds(song.time_ms)));
      EXPECT_EQ(Text(rows, row, Field::kSizeText),
                Utf8(ZLStringHelper::GetCapacityFromBytes(song.size)));
      EXPECT_EQ(Text(rows, row, Field::kGenre), song.genre);
      EXPECT_EQ(Text(rows, row, Field::kArtist), song.artist);
      EXPECT_EQ(Text(rows, row, Field::kAlbum), song.album);
      EXPECT_EQ(Text(rows, row, Field::kPath), (catalogs.*c.items)[row].path);
      // These items belong to no group, so there is no catalogue name to show.
      EXPECT_EQ(Text(rows, row, Field::kCatalog), "");
    }
    // 225000 ms is 225 seconds, or 3 minutes 45 seconds; the hour is shown even when it is zero.
    EXPECT_EQ(Text(rows, 0, Field::kTime), "0:3:45");
    // 5242880 bytes is 5 times 1024 times 1024.
    EXPECT_EQ(Text(rows, 0, Field::kSizeText), "5.00MB");
    // 3725000 ms is 3600 + 120 + 5 seconds. Minutes and seconds are not padded with zeros.
    EXPECT_EQ(Text(rows, 1, Field::kTime), "1:2:5");
  }
}

TEST(MediaRowsTest, BooksListEveryCollectionInOrderWithTheirTimeTextsAndNoSize) {
  Catalogs catalogs;
  catalogs.books = {Group("Novels", {{"Dune"}, {"Emma"}}),
                    Group("Manuals", {{"Router"}, {"Oven"}, {"Bike"}})};
  int day = 1;
  // Both loops go by reference so that the dates land in the catalogue's own items, and they have
  // to run before the catalogue is written out.
  for (auto& group : catalogs.books) {
    for (auto& book : group.items) {
      // The counter runs on across the groups, giving days 1 to 5. The fixed "0" in front fits
      // single-digit days, so more than nine books would need another way to build the date.
      book.date = "2024-03-0" + std::to_string(day++) + " 09:30";
      book.size = 999;  // not read for books
    }
  }
  const PlistHandle books = Catalogue(catalogs, Category::kBooks);

  const MediaRows all = ReadRows(kCategoryBooks, books.get());
  EXPECT_EQ(Column(all, Field::kTitle),
            (std::vector<std::string>{"Dune", "Emma", "Router", "Oven", "Bike"}));
  EXPECT_EQ(Column(all, Field::kCatalog),
            (std::vector<std::string>{"Novels", "Novels", "Manuals", "Manuals", "Manuals"}));
  EXPECT_EQ(Column(all, Field::kTime),
            (std::vector<std::string>{"2024-03-01 09:30", "2024-03-02 09:30", "2024-03-03 09:30",
                                      "2024-03-04 09:30", "2024-03-05 09:30"}));
  for (size_t row = 0; row < all.size(); ++row) {
    // A book's size text is empty, not "0KB" as for a song whose size is missing.
    EXPECT_EQ(Text(all, row, Field::kSizeText), "");
    EXPECT_EQ(all[row].size, 0u);
    EXPECT_EQ(all[row].type, kCategoryBooks);
  }

  // The node for Manuals is borrowed from the books array and stays owned by it, so the handle
  // must outlive this call. A single collection is read from its own node and still names each row
  // after itself.
  const MediaRows one = ReadRows(kCategoryOneBookCollection, plist_array_get_item(books.get(), 1));
  EXPECT_EQ(Column(one, Field::kTitle), (std::vector<std::string>{"Router", "Oven", "Bike"}));
  EXPECT_EQ(Column(one, Field::kCatalog),
            (std::vector<std::string>{"Manuals", "Manuals", "Manuals"}));
  // The type follows the kind asked for, so the same book carries a different type here than in
  // the full listing.
  EXPECT_EQ(one[0].type, kCategoryOneBookCollection);
}

TEST(MediaRowsTest, PlaylistsGiveOneRowPerOccurrenceNamedByItsPlaylist) {
  Catalogs catalogs;
  // This song is put into two playlists to show that rows are not merged: it appears as row 0 and
  // again as row 2.
  const Song shared{"Night Ferry", "Jazz", "Mira", "Open Water", 200000, 4096};
  // The empty playlist in the middle adds no row but keeps its place in the array, so Late is
  // still node 2 below.
  catalogs.playlists = {Group("Road", {shared, {"Copper Sky"}}), Group("Empty", {}),
                        Group("Late", {shared})};
  const PlistHandle playlists = Catalogue(catalogs, Category::kPlaylists);

  const MediaRows all = ReadRows(kCategoryPlaylists, playlists.get());
  EXPECT_EQ(Column(all, Field::kTitle),
            (std::vector<std::string>{"Night Ferry", "Copper Sky", "Night Ferry"}));
  EXPECT_EQ(Column(all, Field::kCatalog), (std::vector<std::string>{"Road", "Road", "Late"}));
  // 200000 ms is 200 seconds, or 3 minutes 20 seconds.
  EXPECT_EQ(Text(all, 2, Field::kTime), "0:3:20");
  EXPECT_EQ(all[2].size, 4096u);
  EXPECT_EQ(all[0].type, kCategoryPlaylists);

  const MediaRows late = ReadRows(kCategoryOnePlaylist, plist_array_get_item(playlists.get(), 2));
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].type, kCategoryOnePlaylist);
  EXPECT_EQ(Text(late, 0, Field::kCatalog), "Late");
  // Read by itself, the empty playlist gives no rows at all, not a blank one.
  EXPECT_EQ(ReadRows(kCategoryOnePlaylist, plist_array_get_item(playlists.get(), 1)).size(), 0u);
}

TEST(MediaRowsTest, VoiceMemosAreTitledByTheirNameWhenTheyHaveOne) {
  // A usable name wins over the title. The bytes ff and fe cannot occur in UTF-8, so that name
  // counts as missing and the title is shown; with both empty, the row stays but has an empty
  // title.
  const struct {
    const char* name;
    const char* title;
    const char* shown;
  } cases[] = {
      {"", "Recording 3", "Recording 3"},
      {"Kitchen plans", "Recording 4", "Kitchen plans"},
      {"\xff\xfe", "Recording 5", "Recording 5"},  // a name that is no text
      {"", "", ""},
  };
  Catalogs catalogs;
  for (const auto& c : cases) {
    glidepath::MediaItem memo;
    memo.name = c.name;
    memo.title = c.title;
    // Set so that the empty genre expected below shows that this field is not carried over for
    // memos.
    memo.genre = "ignored";
    memo.time_ms = 61000;
    memo.size = 2048;
    memo.path = "Recordings/a.m4a";
    catalogs.voice_memos.push_back(memo);
  }
  const PlistHandle memos = Catalogue(catalogs, Category::kVoiceMemos);
  const MediaRows rows = ReadRows(kCategoryVoiceMemos, memos.get());
  // Stops the test on a wrong row count, since the loop uses the row number as an index into the
  // cases.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(Text(rows, row, Field::kTitle), cases[row].shown) << row;
    // 61000 ms is 1 minute 1 second.
    EXPECT_EQ(Text(rows, row, Field::kTime), "0:1:1");
    EXPECT_EQ(Text(rows, row, Field::kSizeText), "2.00KB");
    EXPECT_EQ(Text(rows, row, Field::kGenre), "");
    EXPECT_EQ(rows[row].type, kCategoryVoiceMemos);
  }
}

TEST(MediaRowsTest, PicturesAreTitledByTheirFileNameAndKeepTheirPath) {
  // The title is what follows the last slash or backslash, cut at its last dot: "a.b.c.jpg" gives
  // "a.b.c". A dot that starts the name does not cut it, so ".hidden" stays whole, and a dot in a
  // folder name is ignored. A path that ends in a slash has an empty title.
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"DCIM\\100APPLE\\IMG_0007.PNG", "IMG_0007"},
      {"DCIM/100APPLE/IMG_0001.JPG", "IMG_0001"},
      {"a.b.c.jpg", "a.b.c"},
      {"DCIM/.hidden", ".hidden"},
      {"README", "README"},
      {"clip.", "clip"},
      {"DCIM/100APPLE.d/IMG", "IMG"},
      {"DCIM/", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browse::PictureTitle(c.path), c.title) << c.path;
  }

  Catalogs catalogs;
  glidepath::MediaItem photo;
  // This path uses backslashes, which the title must split at while the path column keeps them
  // unchanged.
  photo.path = cases[0].path;
  photo.date = "2023-07-14 18:02";
  // Shifting 3 by 20 bits gives 3145728 bytes, exactly 3 times 1024 times 1024, hence "3.00MB"
  // below.
  photo.size = 3 << 20;
  catalogs.photos = {photo};
  const PlistHandle photos = Catalogue(catalogs, Category::kPhotos);
  const MediaRows rows = ReadRows(kCategoryPhotos, photos.get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows, 0, Field::kTitle), "IMG_0007");
  EXPECT_EQ(Text(rows, 0, Field::kPath), cases[0].path);
  // Pictures show their date text as it stands in the time column, with no conversion from
  // milliseconds.
  EXPECT_EQ(Text(rows, 0, Field::kTime), "2023-07-14 18:02");
  EXPECT_EQ(Text(rows, 0, Field::kSizeText), "3.00MB");
  EXPECT_EQ(rows[0].size, 3u << 20);
  EXPECT_EQ(rows[0].type, kCategoryPhotos);
}

TEST(MediaRowsTest, GapsInACatalogueGiveEmptyTextsAndZerosButStillARow) {
  // Built by hand because the typed fields of MediaItem cannot hold a number as a title or a
  // string as a size.
  PlistHandle catalogue(plist_new_dict());
  // The array is a bare node until it is set under "item" below; from then on the handle owns it
  // together with everything appended to it.
  plist_t items = plist_new_array();
  plist_array_append_item(items, plist_new_dict());
  plist_t odd = plist_new_dict();  // values of the wrong types
  plist_dict_set_item(odd, "title", plist_new_uint(7));
  // A time given as text is not parsed, so this row shows "0:0:0" and not three minutes.
  plist_dict_set_item(odd, "time", plist_new_string("3:00"));
  plist_dict_set_item(odd, "size", plist_new_string("100"));
  plist_dict_set_item(odd, "genre", plist_new_bool(1));
  plist_array_append_item(items, odd);
  // Even an entry that is no dictionary must take up a row, which is why four entries give four
  // rows.
  plist_array_append_item(items, plist_new_string("not a dictionary"));
  plist_t bad_text = plist_new_dict();
  // Neither byte sequence is valid UTF-8, and the whole text is dropped, including its readable
  // part. The valid album in the same dictionary must survive.
  plist_dict_set_item(bad_text, "title", plist_new_string("\xc0\xaf overlong"));
  plist_dict_set_item(bad_text, "artist", plist_new_string("\xed\xa0\x80 surrogate"));
  plist_dict_set_item(bad_text, "album", plist_new_string("Caf\xc3\xa9"));
  plist_array_append_item(items, bad_text);
  plist_dict_set_item(catalogue.get(), "item", items);

  const MediaRows rows = ReadRows(kCategoryMusic, catalogue.get());
  ASSERT_EQ(rows.size(), 4u);
  for (size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(Text(rows, row, Field::kTitle), "") << row;
    EXPECT_EQ(Text(rows, row, Field::kTime), "0:0:0") << row;
    // A missing or unreadable size counts as zero and is still formatted, giving "0KB".
    EXPECT_EQ(Text(rows, row, Field::kSizeText), "0KB") << row;
    EXPECT_EQ(Text(rows, row, Field::kGenre), "") << row;
    EXPECT_EQ(Text(rows, row, Field::kArtist), "") << row;
    EXPECT_EQ(rows[row].size, 0u) << row;
  }
  EXPECT_EQ(Text(rows, 3, Field::kAlbum), "Caf\xc3\xa9");
}

TEST(MediaRowsTest, AwkwardTitlesAreShownAsTheyAre) {
  // The long title ends in a marker, so cutting it short anywhere would show. Control characters,
  // line breaks, right-to-left text and characters outside the basic plane must come back byte for
  // byte.
  const std::string titles[] = {
      "",
      std::string(70000, 'x') + "END",
      "\x01\x1b[31mred\x7f",
      "line one\nline two\ttab",
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",  // Hebrew,
                                                                                    // Arabic
      "\xe2\x80\xae"
      "evil"
      "\xe2\x80\xac",  // a direction override
      "\xf0\x9f\x8e\xb5 \xe5\xa4\x9c\xe6\x98\x8e\xe3\x81\x91",
  };
  std::vector<Song> songs;
  // The same text fills all four fields, because titles are held per row while the other three are
  // held as shared tags.
  for (const std::string& title : titles) songs.push_back({title, title, title, title});
  const PlistHandle music = browse_test::Music(songs);
  const MediaRows rows = ReadRows(kCategoryMusic, music.get());
  ASSERT_EQ(rows.size(), std::size(titles));
  for (size_t row = 0; row < rows.size(); ++row) {
    for (Field field : {Field::kTitle, Field::kGenre, Field::kArtist, Field::kAlbum}) {
      EXPECT_EQ(Text(rows, row, field), titles[row]) << row;
    }
  }
}

TEST(MediaRowsTest, CataloguesWithoutItemsGiveNoRows) {
  PlistHandle no_items(plist_new_dict());
  PlistHandle items_not_array(plist_new_dict());
  plist_dict_set_item(items_not_array.get(), "item", plist_new_dict());
  PlistHandle empty_items(plist_new_dict());
  plist_dict_set_item(empty_items.get(), "item", plist_new_array());
  PlistHandle groups_not_array(plist_new_dict());
  // Books are read from an array of groups at the top level, so a dictionary gives no rows even
  // though it has an "item" array.
  plist_dict_set_item(groups_not_array.get(), "item", plist_new_array());
  // Holds two readable songs, so the kinds 0 and 14 give no rows because of the kind and not for
  // want of items.
  const PlistHandle music = browse_test::Music(kTwoSongs);

  const struct {
    int32_t kind;
    // These are borrowed pointers; the handles above own the nodes and live until the test ends.
    plist_t catalogue;
  } cases[] = {
      {kCategoryMusic, nullptr},
      {kCategoryMusic, no_items.get()},
      {kCategoryMusic, items_not_array.get()},
      {kCategoryVoiceMemos, empty_items.get()},
      {kCategoryBooks, groups_not_array.get()},
      {kCategoryPlaylists, empty_items.get()},
      {0, music.get()},
      {14, music.get()},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ReadRows(c.kind, c.catalogue).empty()) << c.kind;
  }
}

TEST(MediaRowsTest, RowsKeepTheirTextsAfterTheCatalogueChangesOrIsFreed) {
  Catalogs catalogs;
  catalogs.playlists = {Group("Road", kTwoSongs)};
  // Not const, unlike the handles in other tests, because it is reset below while the rows are
  // still in use.
  PlistHandle playlists = Catalogue(catalogs, Category::kPlaylists);
  const MediaRows rows = ReadRows(kCategoryPlaylists, playlists.get());

  plist_t road = plist_array_get_item(playlists.get(), 0);
  // Changes the node in place, so a row that still pointed into the catalogue would show the new
  // name.
  plist_set_string_val(plist_dict_get_item(road, "name"), "Changed");
  plist_t first = plist_array_get_item(plist_dict_get_item(road, "item"), 0);
  for (const char* key : {"title", "genre", "artist", "album", "path"}) {
    plist_set_string_val(plist_dict_get_item(first, key), "changed");
  }
  // Frees the whole tree, including the nodes behind road and first, which must not be touched
  // after this.
  playlists.reset();

  EXPECT_EQ(Text(rows, 0, Field::kTitle), "Morning River");
  EXPECT_EQ(Text(rows, 0, Field::kGenre), "Rock");
  EXPECT_EQ(Text(rows, 0, Field::kArtist), "Northbound");
  EXPECT_EQ(Text(rows, 0, Field::kAlbum), "Tide Tables");
  EXPECT_EQ(Text(rows, 0, Field::kPath), "iTunes_Control/Music/F00/Morning River.mp3");
  // Both rows keep the playlist name as it was when they were read.
  EXPECT_EQ(Column(rows, Field::kCatalog), (std::vector<std::string>{"Road", "Road"}));
  EXPECT_EQ(rows.Cell(1, Field::kArtist), wxString::FromUTF8("Kōji Arakawa"));
}

TEST(MediaRowsTest, TagsAreKeptOncePerDistinctValueWithTheirLowerCasedForms) {
  // Row by row the genres are "Rock", empty and "rock", while the artists and albums repeat, so
  // tags have to be both created and reused.
  const PlistHandle music = browse_test::Music({{"Ärger im PARADIES", "Rock", "Kōji", "ALBUM"},
                                                {"already lower", "", "Kōji", ""},
                                                {"x", "rock", "\xff\xfe", "ALBUM"}});
  const MediaRows rows = ReadRows(kCategoryMusic, music.get());
  // Lower-casing reaches beyond ASCII: "Ä" becomes "ä".
  EXPECT_EQ(rows.FoldedTitle(0), "ärger im paradies");
  EXPECT_EQ(rows.FoldedTitle(1), "already lower");

  // Tags are numbered in order of first appearance. "Rock" and "rock" stay separate tags, 0 and 2,
  // though their lower-cased forms are equal, so a match that ignores case has to compare those
  // forms and not the numbers. For albums, row 2 goes back to tag 0.
  const struct {
    Field field;
    std::vector<std::string> values;
    std::vector<std::string> folded;
    std::vector<uint32_t> row_tags;
  } cases[] = {
      {Field::kGenre, {"Rock", "", "rock"}, {"rock", "", "rock"}, {0, 1, 2}},
      // A value that is no text reads as the empty one.
      {Field::kArtist, {"Kōji", ""}, {"kōji", ""}, {0, 0, 1}},
      {Field::kAlbum, {"ALBUM", ""}, {"album", ""}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    // Checked first so that the loop below asks for no tag number beyond the last one.
    ASSERT_EQ(rows.TagCount(c.field), c.values.size());
    for (uint32_t tag = 0; tag < c.values.size(); ++tag) {
      EXPECT_EQ(rows.Tag(c.field, tag), c.values[tag]);
      EXPECT_EQ(rows.FoldedTag(c.field, tag), c.folded[tag]);
    }
    for (size_t row = 0; row < rows.size(); ++row) {
      EXPECT_EQ(rows.RowTag(row, c.field), c.row_tags[row]) << row;
      // A row's text must be the value of the tag it refers to, so the number and the text cannot
      // disagree.
      EXPECT_EQ(rows.Text(row, c.field), c.values[c.row_tags[row]]) << row;
    }
  }
}

}  // namespace
