// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and names from patterns, the fields read from catalogues, and the
// names that FAT, exFAT and NTFS refuse.
#include "core/export/name_pattern.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/category.h"
#include "core/export/disk_names.h"
#include "core/export/export_names.h"
#include "core/export/export_reader.h"
#include "core/export/item_fields.h"

namespace {

using name_pattern::NamePatterns;
using name_pattern::PatternKind;

// Checks, table by table, how patterns and catalogue fields turn into folder and file names.
// SongItem and FileName carry the pattern tests: a Song becomes an ExportItemInfo, name_pattern
// gives its folders and title, and export_names adds the extension of the item's device path. Dict
// builds the plists that ReadItemFields and AddCatalogFields read; a container owns its nodes, so
// a tree is freed once, at its root. The last tests turn to disk_names, which adapts a finished
// name to the file system that will hold it.
wxString U(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// Text is UTF-8. A track or year of 0 means that it is not known, which is what the kBare rows
// rely on.
struct Song {
  std::string title, artist, album, genre;
  uint32_t track = 0, year = 0;
};

// The path is fixed and its stem, ABCD, differs from the titles used here, so a result of
// "ABCD.mp3" shows that the name fell back to the device's own file name.
ExportItemInfo SongItem(const Song& song) {
  ExportItemInfo item;
  item.path = "iTunes_Control/Music/F00/ABCD.mp3";
  item.title = U(song.title);
  item.fields.artist = U(song.artist);
  item.fields.album = U(song.album);
  item.fields.genre = U(song.genre);
  item.fields.track = song.track;
  item.fields.year = song.year;
  return item;
}

// Joins the two steps that make a name: the pattern gives the title, then the path gives the
// extension. For kFull, "{track} - {title}" ends as "7 - Song.mp3".
std::string FileName(const NamePatterns& patterns, PatternKind kind, const ExportItemInfo& item) {
  return export_names::FileName(name_pattern::Title(patterns, kind, item), item.path);
}

const Song kFull = {"Song", "Mira", "Tide Tables", "Jazz", 7, 2019};
// The album is two spaces rather than empty, so blank text has to count as missing too: it must
// give "Unknown Album" just as the empty artist gives "Unknown Artist".
const Song kBare = {"Song", "", "  ", "", 0, 0};

TEST(NamePatternTest, MusicFoldersAndNames) {
  struct Case {
    const char* folder;
    const char* name;
    Song song;
    std::vector<std::string> folders;
    std::string file;
  };
  // Doubled braces stand for one literal brace, so "{{{title}}}" reads as "{", the title and "}".
  // Empty parts between slashes make no folder: "//{artist}// " leaves only "Mira". With kBare,
  // "{track:02} {title}" also loses the space after the missing number, and a bare "{track}" gives
  // the folder "_", since a folder needs some name, but the file name "ABCD.mp3".
  const Case cases[] = {
      {"{artist}/{album}", "{track:02} {title}", kFull, {"Mira", "Tide Tables"}, "07 Song.mp3"},
      {"{genre}/{year}", "{track} - {title}", kFull, {"Jazz", "2019"}, "7 - Song.mp3"},
      {"{Artist}/{ALBUM}", "{track:3}", kFull, {"Mira", "Tide Tables"}, "007.mp3"},
      {"Music/{artist}", "", kFull, {"Music", "Mira"}, "Song.mp3"},
      {"//{artist}// ", "{{{title}}}", kFull, {"Mira"}, "{Song}.mp3"},
      {"", "{artist} - {title}", kFull, {}, "Mira - Song.mp3"},
      {"  ", "  ", kFull, {}, "Song.mp3"},
      // Missing fields: stand-ins, and no number where the track is unknown.
      {"{artist}/{album}",
       "{track:02} {title}",
       kBare,
       {"Unknown Artist", "Unknown Album"},
       "Song.mp3"},
      {"{genre}/{year}",
       "{year} {title}",
       kBare,
       {"Unknown Genre", "Unknown Year"},
       "Unknown Year Song.mp3"},
      {"{track}", "{track}", kBare, {"_"}, "ABCD.mp3"},
      // What cannot be read is kept as text.
      {"{artist", "{nope} {title}", kFull, {"{artist"}, "{nope} Song.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " | " + c.name);
    NamePatterns patterns;
    patterns.music_folder = c.folder;
    patterns.music_name = c.name;
    const ExportItemInfo item = SongItem(c.song);
    EXPECT_EQ(name_pattern::Folders(patterns, PatternKind::kMusic, item), c.folders);
    EXPECT_EQ(FileName(patterns, PatternKind::kMusic, item), c.file);
  }
}

// Values from the device are data, never structure: no separator, no hidden
// or parent folder, no control character, no empty or overlong folder.
TEST(NamePatternTest, HostileValuesMakeOnePlainNameEach) {
  // Longer than the 255 bytes a folder name may have, so the last row proves the cut.
  const std::string long_value(300, 'x');
  struct Case {
    std::string value;
    std::string folder;  // what the artist's folder is called
  };
  // Separators and control characters become "_", and so does a leading dot. "../.." first turns
  // into ".._.." by its slash and then into "_._.." by its first dot; the later dots do no harm
  // there and stay. A value that is nothing but "." or ".." becomes a single "_".
  const Case cases[] = {
      {"..", "_"},
      {".", "_"},
      {"../..", "_._.."},
      {"/", "_"},
      {"a/b\\c", "a_b_c"},
      {".hidden", "_hidden"},
      {"Evil\x1b[2J\x07", "Evil_[2J_"},
      {"tab\tnew\nline", "tab_new_line"},
      {long_value, std::string(255, 'x')},
  };
  NamePatterns patterns;
  patterns.music_folder = "{artist}/{album}";
  patterns.music_name = "{artist} {title}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Song song = kFull;
    // The same value goes into both folder fields and the title, so one round covers folders and
    // file name alike.
    song.artist = song.album = c.value;
    song.title = c.value;
    const ExportItemInfo item = SongItem(song);
    const std::vector<std::string> folders =
        name_pattern::Folders(patterns, PatternKind::kMusic, item);
    // Exactly two folders must come out, one for each field in the pattern; a value such as
    // "a/b\c" that added a level would make the list longer.
    EXPECT_EQ(folders, (std::vector<std::string>{c.folder, c.folder}));
    const std::string file = FileName(patterns, PatternKind::kMusic, item);
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    EXPECT_NE(file[0], '.') << file;
    // The name has to stay kNumberRoom bytes below the limit, so that a number added on a clash,
    // as in "IMG_0001 (1).jpg", still fits. The long value tests this, with 601 bytes before the
    // cut.
    EXPECT_LE(file.size() + export_names::kNumberRoom, export_names::kMaxNameBytes) << file;
    // Without the cast, bytes of UTF-8 text above 0x7f would be negative where char is signed and
    // would fail the comparison.
    for (char ch : file) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << file;
  }
}

TEST(NamePatternTest, PictureFoldersFromTheDate) {
  // Built from local time, so the expected year, month and day hold in whatever time zone the test
  // runs.
  const int64_t march_5 = LocalMoment(2024, 3, 5, 12, 0);
  struct Case {
    const char* pattern;
    int64_t date;
    std::vector<std::string> folders;
  };
  // Month and day have two digits unless a width says otherwise: March is "03" from {month} and
  // "3" from {month:1}. A date of 0 means unknown and must not come out as 1970.
  const Case cases[] = {
      {"{year}/{month}", march_5, {"2024", "03"}},
      {"{year}-{month}-{day}", march_5, {"2024-03-05"}},
      {"{year}/{month:1}/{day:1}", march_5, {"2024", "3", "5"}},
      {"{year}/{month}/{day}", 0, {"Unknown Year", "Unknown Month", "Unknown Day"}},
      {"", march_5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    NamePatterns patterns;
    patterns.picture_folder = c.pattern;
    // The music patterns are filled in to show that they have no effect on pictures: neither the
    // folders nor the name below may change because of them.
    patterns.music_folder = "{artist}";
    patterns.music_name = "{track} {title}";
    ExportItemInfo item;
    item.path = "DCIM/100APPLE/IMG_0001.JPG";
    item.title = "IMG_0001";
    item.fields.date = c.date;
    EXPECT_EQ(name_pattern::Folders(patterns, PatternKind::kPicture, item), c.folders);
    // Pictures keep their own names.
    EXPECT_EQ(FileName(patterns, PatternKind::kPicture, item), "IMG_0001.JPG");
  }
}

TEST(NamePatternTest, ProblemsAreFoundBeforeUse) {
  struct Case {
    const char* pattern;
    PatternKind kind;
    bool usable;
  };
  // A width must be a number, and three digits are already too many. Fields belong to a kind:
  // {month} is refused for music and {artist} for pictures, while {year} is used by both. Doubled
  // braces are text, so "{{not a field}}" is usable.
  const Case cases[] = {
      {"", PatternKind::kMusic, true},
      {"{artist}/{album}", PatternKind::kMusic, true},
      {"{track:02} {title}", PatternKind::kMusic, true},
      {"{{not a field}}", PatternKind::kMusic, true},
      {"{year}/{month}/{day}", PatternKind::kPicture, true},
      {"{artist", PatternKind::kMusic, false},
      {"{composer}", PatternKind::kMusic, false},
      {"{track:ab}", PatternKind::kMusic, false},
      {"{track:123}", PatternKind::kMusic, false},
      {"{month}", PatternKind::kMusic, false},
      {"{artist}", PatternKind::kPicture, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_pattern::Problem(c.pattern, c.kind).empty(), c.usable) << c.pattern;
  }
  EXPECT_EQ(name_pattern::Problem("{composer}", PatternKind::kMusic), "Unknown field {composer}.");
}

TEST(NamePatternTest, PreviewShowsTheSampleItemsPlace) {
  EXPECT_EQ(name_pattern::Preview("{artist}/{album}", "{track:02} {title}", PatternKind::kMusic),
            "Mira Solberg/Tide Tables/07 Silver Morning.mp3");
  EXPECT_EQ(name_pattern::Preview("", "", PatternKind::kMusic), "Silver Morning.mp3");
  EXPECT_EQ(name_pattern::Preview("{year}/{month}", "", PatternKind::kPicture),
            "2024/03/IMG_0042.JPG");
  // A pattern with a problem gives the text of that problem in place of a path, even though the
  // folder pattern beside it is sound.
  EXPECT_EQ(name_pattern::Preview("{artist}", "{oops", PatternKind::kMusic),
            name_pattern::Problem("{oops", PatternKind::kMusic));
}

// The dictionary takes over the values passed in, so the caller frees only the returned plist and
// must not free the values or use them in a second one.
plist_t Dict(std::initializer_list<std::pair<const char*, plist_t>> entries) {
  plist_t dict = plist_new_dict();
  for (const auto& entry : entries) plist_dict_set_item(dict, entry.first, entry.second);
  return dict;
}

TEST(ItemFieldsTest, TheDateIsAddedTakenOrTheFilesOwn) {
  const int64_t file_date = LocalMoment(2023, 11, 14, 9, 5);
  // A date of 0 means none, so a moment of 0 here would make the row for the file's own date look
  // the same as a row without one.
  ASSERT_GT(file_date, 0);
  struct Case {
    const char* name;
    plist_t item;
    uint32_t track, year;
    int64_t date;
  };
  // An added or taken date wins over the file's time, and "time" counts as a date only when it is
  // text that can be read: the number 200000 leaves the date at 0. In the last row 2^40 does not
  // fit the 32-bit track and ~0ull would be -1 as an int64_t; both must read as 0.
  const Case cases[] = {
      {"song",
       Dict({{"artist", plist_new_string("Mira")},
             {"track", plist_new_uint(3)},
             {"year", plist_new_uint(1999)},
             {"added", plist_new_uint(1600000000)},
             {"time", plist_new_uint(200000)}}),
       3, 1999, 1600000000},
      {"song without details", Dict({{"time", plist_new_uint(200000)}}), 0, 0, 0},
      {"picture taken",
       Dict(
           {{"taken", plist_new_uint(1500000000)}, {"time", plist_new_string("2023-11-14 09:05")}}),
       0, 0, 1500000000},
      {"picture by its file", Dict({{"time", plist_new_string("2023-11-14 09:05")}}), 0, 0,
       file_date},
      {"garbled file date", Dict({{"time", plist_new_string("yesterday")}}), 0, 0, 0},
      {"huge numbers",
       Dict({{"track", plist_new_uint(1ull << 40)}, {"added", plist_new_uint(~0ull)}}), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemFields fields = ReadItemFields(c.item);
    EXPECT_EQ(fields.track, c.track);
    EXPECT_EQ(fields.year, c.year);
    EXPECT_EQ(fields.date, c.date);
    // Each row owns its plist, which is made when the table is built and freed here after its only
    // use.
    plist_free(c.item);
  }
}

// Rows of a list carry only what the list shows; the rest comes from the
// catalogue they were read from, matched by path.
TEST(ItemFieldsTest, RowsAreCompletedFromTheirCatalogue) {
  auto song = [](const char* path, uint64_t track) {
    return Dict({{"path", plist_new_string(path)},
                 {"artist", plist_new_string("Mira")},
                 {"track", plist_new_uint(track)}});
  };
  plist_t items = plist_new_array();
  plist_array_append_item(items, song("Music/a.mp3", 1));
  plist_array_append_item(items, song("Music/b.mp3", 2));
  plist_t mix = Dict({{"name", plist_new_string("Mix")}, {"item", items}});
  plist_t playlists = plist_new_array();
  plist_array_append_item(playlists, mix);
  // The rows stand in another order than the catalogue, and one has no match there. Matching by
  // position would give the first row track 1 instead of 2; the row without a match keeps its
  // zero.
  ExportItemList rows(3);
  rows[0].path = "Music/b.mp3";
  rows[1].path = "Music/gone.mp3";
  rows[2].path = "Music/a.mp3";
  export_reader::AddCatalogFields(rows, playlists);
  EXPECT_EQ(rows[0].fields.track, 2u);
  EXPECT_EQ(rows[0].fields.artist, "Mira");
  EXPECT_EQ(rows[1].fields.track, 0u);
  EXPECT_EQ(rows[2].fields.track, 1u);
  // Frees the mix, its items and their values as well, since each was handed to the container
  // above it.
  plist_free(playlists);
}

TEST(DiskNamesTest, WindowsFileSystemsRefuseDeviceNamesAndTrailingDots) {
  using disk_names::NameRules;
  struct Case {
    const char* name;
    const char* windows;
  };
  // The part before the first dot decides, whatever its case and with spaces at its end ignored,
  // and the "_" goes straight after the device name: "nul .mp3" becomes "nul_ .mp3". COM0, COM10
  // and CONSOLE only resemble device names and stay. Dots and spaces at the end go first, so
  // "CON." becomes "CON" and then "CON_", while "..." has nothing left and becomes "_".
  const Case cases[] = {
      {"CON", "CON_"},
      {"con.mp3", "con_.mp3"},
      {"Aux.tar.gz", "Aux_.tar.gz"},
      {"nul .mp3", "nul_ .mp3"},
      {"PRN", "PRN_"},
      {"COM1", "COM1_"},
      {"lpt9.txt", "lpt9_.txt"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"Icon.png", "Icon.png"},
      {"Song.", "Song"},
      {"Song. . ", "Song"},
      {"a.mp3 ", "a.mp3"},
      {"...", "_"},
      {"CON.", "CON_"},
      {"Grüße 曲.flac", "Grüße 曲.flac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_names::Adapted(c.name, NameRules::kWindows), c.windows) << c.name;
    EXPECT_EQ(disk_names::Adapted(c.name, NameRules::kPosix), c.name) << c.name;
  }
}

TEST(DiskNamesTest, FileSystemsAreKnownByTypeAndMountTable) {
  using disk_names::NameRules;
  struct Case {
    unsigned long type;
    const char* mount_type;
    NameRules rules;
  };
  // The value 0x65735546 appears with both outcomes, so the number alone cannot decide there; the
  // type from the mount table has to.
  const Case cases[] = {
      {0x4d44, "vfat", NameRules::kWindows},
      {0x2011bab0, "exfat", NameRules::kWindows},
      {0x5346544e, "ntfs3", NameRules::kWindows},
      {0x65735546, "fuseblk", NameRules::kWindows},
      {0x65735546, "fuse.exfat", NameRules::kWindows},
      {0x65735546, "fuse.sshfs", NameRules::kPosix},
      {0xef53, "ext4", NameRules::kPosix},
      {0x01021994, "tmpfs", NameRules::kPosix},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_names::RulesFor(c.type, c.mount_type), c.rules) << c.mount_type;
  }
  // A folder not made yet is judged by the one that will hold it.
  EXPECT_EQ(disk_names::DetectNameRules("/proc/no/such/folder"), NameRules::kPosix);
  // A relative path with no existing part comes down to the working directory, so this expects the
  // tests to run on a file system with POSIX rules.
  EXPECT_EQ(disk_names::DetectNameRules("no-such-folder/below"), NameRules::kPosix);
}

}  // namespace
