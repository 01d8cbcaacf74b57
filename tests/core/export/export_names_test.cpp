// SPDX-License-Identifier: GPL-3.0-or-later
// Names of exported files and folders from titles and device paths.
#include "core/export/export_names.h"

#include <gtest/gtest.h>

namespace {

using export_names::kMaxNameBytes;
using export_names::kNumberRoom;

// The tests spell names as UTF-8 bytes, so the conversion names that encoding and does not depend
// on the locale. Bytes that are not valid UTF-8 give an empty string, which the long-name test
// relies on to notice a split character.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

TEST(ExportNamesTest, FileNamesFromTitlesAndExtensions) {
  struct Case {
    const char* title;
    const char* path;
    const char* name;
  };
  // The title gives the stem and the path only the extension, taken from its last dot: "clip.tar"
  // with "DCIM/clip.tar.gz" gains just ".gz". A final dot with nothing after it, as in
  // "Music/file.", adds no extension.
  const Case cases[] = {
      {"Song", "iTunes_Control/Music/F00/ABCD.mp3", "Song.mp3"},
      {"AC/DC: Live?", "Music/x.m4a", "AC_DC_ Live_.m4a"},
      {"Pipe|<>*\"\tEnd", "a.mp3", "Pipe______End.mp3"},
      {"README", "Music/README", "README"},
      {"IMG_0007", "DCIM\\100APPLE\\IMG_0007.PNG", "IMG_0007.PNG"},
      {"clip.tar", "DCIM/clip.tar.gz", "clip.tar.gz"},
      {"Trailing dot", "Music/file.", "Trailing dot"},
      // An empty title takes the device file's own name.
      {"", "iTunes_Control/Music/F00/ABCD.mp3", "ABCD.mp3"},
      {"", "Recordings/20240101 101010", "20240101 101010"},
      {"", "Music/.mp3", "_.mp3"},
      {"", "", "_"},
      // Nothing hidden, nothing that names a folder of the path.
      {".hidden", "a.mp3", "_hidden.mp3"},
      {"..", "a.mp3", "__.mp3"},
      {".", "a", "_"},
      {"../../etc/passwd", "a.mp3", "_._.._etc_passwd.mp3"},
      // Control characters, which a terminal listing the folder would obey.
      {"Evil\x1b[2J\x07", "a.mp3", "Evil_[2J_.mp3"},
      {"C1\xc2\x9b"
       "1m",
       "a.mp3", "C1_1m.mp3"},
      {"Del\x7f", "a.mp3", "Del_.mp3"},
      {"Song",
       "Music/a.m\x1b"
       "4a",
       "Song.m_4a"},
      {"Grüße 曲", "a.flac", "Grüße 曲.flac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(export_names::FileName(U(c.title), U(c.path)), c.name) << c.title;
  }
}

TEST(ExportNamesTest, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension) {
  std::string kanji;
  for (int i = 0; i < 100; ++i) kanji += "\xe6\x9b\xb2";  // 300 bytes
  struct Case {
    std::string title;
    std::string path;
    std::string extension;  // what the name ends with
  };
  // With zero, one or two ASCII bytes in front, the three-byte characters meet the limit at each
  // possible offset, so at least two of these cuts would split a character if bytes were simply
  // counted. The last case shows that an extension is itself cut, from 200 to 32 characters after
  // the dot.
  const Case cases[] = {
      {std::string(300, 'x'), "a.mp3", ".mp3"},
      {kanji, "a.mp3", ".mp3"},
      {"x" + kanji, "a.mp3", ".mp3"},
      {"xx" + kanji, "a.mp3", ".mp3"},
      {std::string(300, 'x'), "Music/README", ""},
      {std::string(300, 'x'), "a." + std::string(200, 'e'), "." + std::string(32, 'e')},
  };
  for (const Case& c : cases) {
    std::string name = export_names::FileName(U(c.title.c_str()), U(c.path.c_str()));
    EXPECT_LE(name.size() + kNumberRoom, kMaxNameBytes) << name;
    // Backing up to a character boundary gives away at most two bytes of a three-byte character,
    // so a name shorter than this was cut too far.
    EXPECT_GT(name.size() + kNumberRoom, kMaxNameBytes - 3) << name;
    // A name ending in half a character converts to an empty string and so no longer equals itself
    // after the round trip.
    EXPECT_TRUE(U(name.c_str()).utf8_string() == name) << "not UTF-8: " << name;
    ASSERT_GE(name.size(), c.extension.size());
    EXPECT_EQ(name.substr(name.size() - c.extension.size()), c.extension);
    // What stands before the extension must be an unchanged beginning of the title.
    EXPECT_EQ(c.title.compare(0, name.size() - c.extension.size(), name, 0,
                              name.size() - c.extension.size()),
              0);
  }
  // Room for the largest number.
  std::string cut = export_names::FileName(wxString(std::string(300, 'x')), "a.mp3");
  EXPECT_LE(export_names::NumberedName(cut, 999999999).size(), kMaxNameBytes);
}

TEST(ExportNamesTest, BookNames) {
  EXPECT_EQ(export_names::BookFileName("Harbour Tales", "Books/Purchases/ht.epub"),
            "Harbour Tales.epub");
  // The extension comes out in lower case whatever the device file uses, so "guide.EPUB" becomes
  // "guide.epub".
  EXPECT_EQ(export_names::BookFileName("", "Books/Purchases/guide.EPUB"), "guide.epub");
  EXPECT_EQ(export_names::BookFileName("a/b", "Books/x.epub"), "a_b.epub");
}

TEST(ExportNamesTest, SubFolderNames) {
  struct Case {
    const char* catalog;
    bool grouped;
    const char* name;
  };
  // Blanks are trimmed at the end but kept in front. The names "." and ".." each become a single
  // "_", whereas FileName turns the title ".." into "__".
  const Case cases[] = {
      {"Road Trip", true, "Road Trip"},
      {"Road Trip  \t", true, "Road Trip"},
      {"  Leading", true, "  Leading"},
      {"", true, "_"},
      {"   ", true, "_"},
      {".", true, "_"},
      {"..", true, "_"},
      {"...", true, "___"},
      {".config", true, "_config"},
      {"a/b", true, "a_b"},
      {"../../up", true, "_._.._up"},
      {"Bell\x07", true, "Bell_"},
      // Outside collections and playlists a blank name means no sub-folder.
      {"", false, ""},
      {"  ", false, ""},
      {"Odd", false, "Odd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(export_names::SubFolderName(U(c.catalog), c.grouped), c.name) << c.catalog;
  }
  std::string kanji;
  for (int i = 0; i < 100; ++i) kanji += "\xe6\x9b\xb2";
  std::string folder = export_names::SubFolderName(U(kanji.c_str()), true);
  EXPECT_EQ(folder.size(), 255u);  // 85 whole characters
}

TEST(ExportNamesTest, NumberedNames) {
  // The number goes before the last dot, so "v1.2.mp3" becomes "v1.2 (2).mp3"; without a dot it
  // goes at the end.
  EXPECT_EQ(export_names::NumberedName("Song.mp3", 1), "Song (1).mp3");
  EXPECT_EQ(export_names::NumberedName("Song.mp3", 12), "Song (12).mp3");
  EXPECT_EQ(export_names::NumberedName("README", 1), "README (1)");
  EXPECT_EQ(export_names::NumberedName("v1.2.mp3", 2), "v1.2 (2).mp3");
  EXPECT_EQ(export_names::NumberedName("Book.epub", 3), "Book (3).epub");
}

TEST(ExportNamesTest, CutsNeverSplitACharacter) {
  // The characters take 1, 2, 3 and 4 bytes, ten in all, so the limits 0 to 10 need the eleven
  // entries below. A limit inside a character gives the text before it: limits 3, 4 and 5 all give
  // "a\xc3\xa9".
  const std::string text = "a\xc3\xa9\xe6\x9b\xb2\xf0\x9f\x8e\xb5";  // a é 曲 🎵
  const char* expected[] = {"",
                            "a",
                            "a",
                            "a\xc3\xa9",
                            "a\xc3\xa9",
                            "a\xc3\xa9",
                            "a\xc3\xa9\xe6\x9b\xb2",
                            "a\xc3\xa9\xe6\x9b\xb2",
                            "a\xc3\xa9\xe6\x9b\xb2",
                            "a\xc3\xa9\xe6\x9b\xb2",
                            "a\xc3\xa9\xe6\x9b\xb2\xf0\x9f\x8e\xb5"};
  for (size_t limit = 0; limit <= text.size(); ++limit) {
    EXPECT_EQ(export_names::CutUtf8(text, limit), expected[limit]) << limit;
  }
}

}  // namespace
