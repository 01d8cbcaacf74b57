// SPDX-License-Identifier: GPL-3.0-or-later
// The saved copy of a list and what filters, the search and ticks do with it.
#include "core/browse/media_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "core/category.h"

namespace {

using browse::Field;
using browse::MediaList;
using browse_test::PlistHandle;
using browse_test::Song;
using browse_test::Texts;
using Strings = std::vector<std::string>;

// Fills a MediaList from a small music catalogue and checks which rows each filter or search
// leaves, which rows are ticked, and what is handed on for the ticked ones. The six songs differ
// in case, accents and empty tags, and one album is spelled like the "(All)" choice, so that
// matching rules show up in the expected titles. Row numbers refer to the rows currently shown, so
// a narrowing call changes which song a number means and drops the ticks.
const std::vector<Song> kSongs = {
    {"Beautiful Day", "Rock", "U-Turn", "All That", 246000, 1000},
    {"Help", "Pop", "The Beatles", "Help!", 138000, 2000},
    {"Yellow", "Rock", "Coldplay", "Parachutes", 269000, 3000},
    {"Quiet", "rock", "Smith", "Parachutes", 100000, 4000},
    {"Untagged", "", "", "", 5000, 5000},
    {"Überall", "Électro", "Kōji Arakawa", "(All)", 7000, 6000},
};

// The catalogue handle ends with this function while the list is returned, so each test that
// starts here also relies on the list holding its own copy of the texts.
MediaList Filled(const std::vector<Song>& songs = kSongs) {
  MediaList list;
  const PlistHandle music = browse_test::Music(songs);
  list.Fill(kCategoryMusic, music.get());
  return list;
}

Strings Utf8(const std::vector<wxString>& texts) {
  Strings result;
  for (const wxString& text : texts) result.push_back(text.utf8_string());
  return result;
}

TEST(MediaListTest, FilterListsHoldAllThenDistinctValuesInOrderOfFirstAppearance) {
  const MediaList list = Filled();
  // Values are kept apart by exact spelling here, so "Rock" and "rock" are two entries, although
  // choosing either one shows the same rows. The untagged song contributes the empty entry.
  EXPECT_EQ(Utf8(list.FilterValues(Field::kGenre)),
            (Strings{"(All)", "Rock", "Pop", "rock", "", "Électro"}));
  EXPECT_EQ(Utf8(list.FilterValues(Field::kArtist)),
            (Strings{"(All)", "U-Turn", "The Beatles", "Coldplay", "Smith", "", "Kōji Arakawa"}));
  // An album spelled "(All)" is taken up by the first row.
  EXPECT_EQ(Utf8(list.FilterValues(Field::kAlbum)),
            (Strings{"(All)", "All That", "Help!", "Parachutes", ""}));
  // A list that was never filled still offers the first entry.
  EXPECT_EQ(Utf8(MediaList().FilterValues(Field::kGenre)), (Strings{"(All)"}));
}

TEST(MediaListTest, AFilterShowsTheRowsOfTheWholeCopyWhoseFieldMatchesIgnoringCase) {
  const struct {
    Field field;
    const char* value;
    Strings titles;
  } cases[] = {
      {Field::kGenre, "rock", {"Beautiful Day", "Yellow", "Quiet"}},
      {Field::kGenre, "Rock", {"Beautiful Day", "Yellow", "Quiet"}},
      {Field::kGenre, "", {"Untagged"}},
      {Field::kGenre, "électro", {"Überall"}},
      {Field::kGenre, "Roc", {}},
      {Field::kGenre, "(All)", {"Beautiful Day", "Help", "Yellow", "Quiet", "Untagged", "Überall"}},
      {Field::kArtist, "the beatles", {"Help"}},
      {Field::kAlbum, "PARACHUTES", {"Yellow", "Quiet"}},
      // "(All)" chosen from the album list shows everything, even though an
      // album has that name.
      {Field::kAlbum, "(All)", {"Beautiful Day", "Help", "Yellow", "Quiet", "Untagged", "Überall"}},
      {Field::kAlbum, "(all)", {"Überall"}},
  };
  // One list serves all the cases, so each filter starts from what the previous one left. After
  // "Roc" has shown nothing, "(All)" must still bring back six rows.
  MediaList list = Filled();
  for (const auto& c : cases) {
    list.ShowFiltered(c.field, wxString::FromUTF8(c.value));
    EXPECT_EQ(Texts(list, Field::kTitle), c.titles) << c.value;
  }
  // One filter at a time, always against the whole copy.
  list.ShowFiltered(Field::kGenre, "Pop");
  // Yellow has the genre Rock, so a filter applied to the Pop rows already shown would find
  // nothing here.
  list.ShowFiltered(Field::kArtist, "Coldplay");
  EXPECT_EQ(Texts(list, Field::kTitle), (Strings{"Yellow"}));
}

TEST(MediaListTest, SearchFindsTextInTitleGenreArtistOrAlbumIgnoringCase) {
  const struct {
    const char* text;
    Strings titles;
  } cases[] = {
      {"bea", {"Beautiful Day", "Help"}},  // a title and an artist
      {"PARA", {"Yellow", "Quiet"}},       // albums
      {"ROCK", {"Beautiful Day", "Yellow", "Quiet"}},
      {"ms", {}},   // "ms" is in no searched text; times and sizes are not searched
      {"mp3", {}},  // nor are paths
      {"0:2", {}},
      {"KŌJI", {"Überall"}},
      {"über", {"Überall"}},
      {"", {"Beautiful Day", "Help", "Yellow", "Quiet", "Untagged", "Überall"}},
  };
  // The text "0:2" is a real probe for the time column: Help lasts 138000 ms, which is 2 minutes
  // 18 seconds and reads "0:2:18", yet the search must not find it.
  MediaList list = Filled();
  for (const auto& c : cases) {
    list.ShowSearched(wxString::FromUTF8(c.text));
    EXPECT_EQ(Texts(list, Field::kTitle), c.titles) << c.text;
  }
}

TEST(MediaListTest, EveryRebuildAndEveryFillStartsUnticked) {
  MediaList list = Filled();
  // The lambdas capture nothing, which lets them convert to plain function pointers; the refill
  // therefore builds its catalogue inside its own body.
  const std::vector<void (*)(MediaList&)> rebuilds = {
      [](MediaList& l) { l.ShowFiltered(Field::kGenre, "(All)"); },
      [](MediaList& l) { l.ShowFiltered(Field::kGenre, "Rock"); },
      [](MediaList& l) { l.ShowSearched(""); },
      [](MediaList& l) { l.ShowSearched("e"); },
      [](MediaList& l) { l.ShowAll(); },
      [](MediaList& l) {
        const PlistHandle music = browse_test::Music(kSongs);
        l.Fill(kCategoryMusic, music.get());
      },
  };
  for (size_t i = 0; i < rebuilds.size(); ++i) {
    // The previous rebuild may have left fewer rows. The "Rock" filter shows three, so row 3 would
    // not exist without showing everything first.
    list.ShowAll();
    for (size_t row : {0, 2, 3}) list.SetTicked(row, true);
    // Makes sure there are ticks to lose; otherwise the zero counts below would prove nothing.
    ASSERT_EQ(list.ticked_count(), 3u);
    rebuilds[i](list);
    EXPECT_EQ(list.ticked_count(), 0u) << i;
    EXPECT_EQ(list.ticked_size(), 0u) << i;
    for (size_t row = 0; row < list.size(); ++row) EXPECT_FALSE(list.IsTicked(row)) << i;
  }
}

TEST(MediaListTest, TickCountAndSizeFollowEveryTickOperation) {
  MediaList list = Filled();
  list.ShowSearched("u");  // ticks belong to the rows shown
  // The letter is found in Beautiful Day, Yellow (through its album Parachutes), Quiet and
  // Untagged. Help has none, and the "Ü" of Überall does not count as "u".
  ASSERT_EQ(list.size(), 4u);

  // The result tells whether the tick changed, so repeating the call gives false and must not
  // count the row twice.
  EXPECT_TRUE(list.SetTicked(1, true));
  EXPECT_FALSE(list.SetTicked(1, true));
  EXPECT_EQ(list.ticked_count(), 1u);
  EXPECT_EQ(list.ticked_size(), list.Row(1).size);

  // The second and fourth of four rows ticked: inverting ticks the others.
  list.SetTicked(3, true);
  list.InvertTicks();
  std::vector<bool> ticks;
  for (size_t row = 0; row < list.size(); ++row) ticks.push_back(list.IsTicked(row));
  EXPECT_EQ(ticks, (std::vector<bool>{true, false, true, false}));

  // Random operations against a count from scratch.
  std::mt19937 random(11);
  // The seed is fixed, so a run can be repeated, and the step number printed on failure tells how
  // far it got.
  for (int step = 0; step < 500; ++step) {
    // Two of the ten values act on all rows and the other eight on a single row. Many of those
    // calls set a tick to the state it already has, where a running total could drift.
    const int what = random() % 10;
    if (what == 0) {
      list.TickAll(random() % 2 == 0);
    } else if (what == 1) {
      list.InvertTicks();
    } else {
      list.SetTicked(random() % list.size(), random() % 2 == 0);
    }
    // The expected totals are rebuilt from the tick and size of each row, without using the list's
    // own counters.
    size_t count = 0;
    uint64_t size = 0;
    for (size_t row = 0; row < list.size(); ++row) {
      if (list.IsTicked(row)) {
        ++count;
        size += list.Row(row).size;
      }
    }
    ASSERT_EQ(list.ticked_count(), count) << step;
    ASSERT_EQ(list.ticked_size(), size) << step;
  }

  // With no rows, inverting and ticking everything have nothing to act on and must leave the count
  // at zero.
  MediaList empty;
  empty.InvertTicks();
  empty.TickAll(true);
  EXPECT_EQ(empty.ticked_count(), 0u);
}

TEST(MediaListTest, TickedDataGivesWhatAnExportOfTheTickedRowsNeedsInTheOrderShown) {
  glidepath::Catalogs catalogs;
  // The groups are laid end to end: row 0 is One and row 1 is Two, both from Road, and row 2 is
  // Three from Calm.
  catalogs.playlists = {browse_test::Group("Road", {{"One", "", "", "", 0, 10}, {"Two"}}),
                        browse_test::Group("Calm", {{"Three", "", "", "", 0, 30}})};
  const PlistHandle playlists = browse_test::Catalogue(catalogs, glidepath::Category::kPlaylists);
  MediaList list;
  list.Fill(kCategoryPlaylists, playlists.get());
  EXPECT_TRUE(list.TickedData().empty());
  // The last row is ticked first, so the expected order below can come from the row positions but
  // not from the order of ticking.
  list.SetTicked(2, true);
  list.SetTicked(0, true);
  const std::vector<browse::PublicListViewData> ticked = list.TickedData();
  ASSERT_EQ(ticked.size(), 2u);
  EXPECT_EQ(ticked[0].type, kCategoryPlaylists);
  EXPECT_EQ(ticked[0].size, 10u);
  EXPECT_EQ(ticked[0].path, "iTunes_Control/Music/F00/One.mp3");
  EXPECT_EQ(ticked[0].catalog, "Road");
  EXPECT_EQ(ticked[1].path, "iTunes_Control/Music/F00/Three.mp3");
  EXPECT_EQ(ticked[1].catalog, "Calm");
  // Rows narrowed away are not ticked, whatever they were before.
  list.ShowSearched("two");
  // Ticks the single row still shown, Two. One and Three were ticked before the search and must
  // not come back into the data.
  list.TickAll(true);
  ASSERT_EQ(list.TickedData().size(), 1u);
  EXPECT_EQ(list.TickedData()[0].catalog, "Road");
}

TEST(MediaListTest, HasTextComparesWholeTextsOfTheShownRowsCaseSensitively) {
  MediaList list = Filled({{"One", "rock"}, {"Two", "Pop"}});
  // Unlike the filters, this comparison respects case, so "Rock" does not match the genre "rock".
  EXPECT_FALSE(list.HasText(Field::kGenre, "Rock"));
  EXPECT_TRUE(list.HasText(Field::kGenre, "rock"));
  EXPECT_FALSE(list.HasText(Field::kGenre, "roc"));
  EXPECT_TRUE(list.HasText(Field::kTitle, "Two"));
  list.ShowSearched("one");
  EXPECT_FALSE(list.HasText(Field::kTitle, "Two"));
  // Even the empty text is not found when there are no rows to hold it.
  EXPECT_FALSE(MediaList().HasText(Field::kTitle, ""));
}

TEST(MediaListTest, AFillReplacesTheCopyAndShowsTheNewCategoryInFull) {
  MediaList list = Filled();
  list.ShowSearched("bea");
  const PlistHandle music = browse_test::Music({{"Alpha"}, {"Beta"}});
  list.Fill(kCategoryPodcasts, music.get());  // a catalogue given for another node
  EXPECT_EQ(Texts(list, Field::kTitle), (Strings{"Alpha", "Beta"}));
  // The row type is the kind passed to Fill; the catalogue itself was written as music.
  EXPECT_EQ(list.Row(0).type, kCategoryPodcasts);
  // An empty search shows the whole copy again. Two rows instead of six show that the songs of the
  // first fill are gone.
  list.ShowSearched("");
  EXPECT_EQ(list.size(), 2u);
  // Clearing removes the filter values along with the rows, leaving just the first entry.
  list.Clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(Utf8(list.FilterValues(Field::kGenre)), (Strings{"(All)"}));
}

}  // namespace
