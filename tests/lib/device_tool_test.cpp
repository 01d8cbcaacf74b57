// SPDX-License-Identifier: GPL-3.0-or-later
// The glidepath-device tool, run as a user runs it.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <regex>

#include "demo_writers.h"
#include "device_fixture.h"
#include "plist_values.h"

namespace {

using device_test::TempFolder;

using device_test::ToolRun;

// The line that follows a usage error.
const std::string kUsageHint = "(glidepath-device --help shows the usage)\n";

// The time an export took is the one figure of its closing lines that
// changes from run to run.
ToolRun Tool(const std::string& program, const std::vector<std::string>& args) {
  // RunProgram hands back the exit status and both output streams. Only standard output is
  // rewritten here: "in 0.01 s" at the end of a line becomes "in T s", so the tests can compare
  // whole outputs as fixed text. A report file read from disk does not pass through here and still
  // holds its real time.
  ToolRun run = device_test::RunProgram(program, args);
  run.out = std::regex_replace(run.out, std::regex(" in [0-9.]+ s\n"), " in T s\n");
  return run;
}

// Most tests run the device tool, so this form fills in its path; the command line table passes
// the program itself.
ToolRun Tool(const std::vector<std::string>& args) { return Tool(GLIDEPATH_DEVICE_TOOL, args); }

// Gives each test a fresh temporary folder holding a home folder and a "phone": a plain folder
// laid out like a device's media area, with its information file and two camera pictures. The tool
// takes that folder wherever it takes a DEVICE, so no hardware is involved.
class DeviceToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The export memory lives in the documents folder, which is the home
    // folder when no other is set.
    dir_.MakeFolder("home");
    // The tool runs as a child process and inherits this, so an export memory written by one test
    // cannot be found by another, nor land in the home folder of whoever runs the tests.
    setenv("HOME", (dir_ / "home").c_str(), 1);
    dir_.Write("phone/DeviceInfo.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
               "<key>DeviceName</key><string>Test Phone</string>"
               "<key>ProductType</key><string>iPhone14,2</string></dict></plist>");
    // Both pictures have the same content; the catalogue test tells them apart by path alone.
    dir_.Write("phone/DCIM/100APPLE/IMG_0001.JPG", "jpeg");
    dir_.Write("phone/DCIM/100APPLE/IMG_0002.JPG", "jpeg");
  }
  // Dividing it by a relative name gives the full path as a string. Since / binds tighter than +,
  // an expression such as "text " + dir_ / "name" builds the path first and then appends it to the
  // text.
  TempFolder dir_;
};

TEST_F(DeviceToolTest, PrintsInformationAndCatalogues) {
  ToolRun info = Tool({"info", dir_ / "phone"});
  ASSERT_EQ(info.status, 0) << info.err;
  // The information comes out as a property list on standard output, so it is parsed rather than
  // compared as text. The key ProductType of the device's file appears as Type in the output.
  glidepath::PlistHandle parsed(glidepath::ParsePlist(info.out));
  EXPECT_EQ(glidepath::DictString(parsed.get(), "DeviceName"), "Test Phone");
  EXPECT_EQ(glidepath::DictString(parsed.get(), "Type"), "iPhone14,2");

  ToolRun catalog = Tool({"catalog", dir_ / "phone", "cameraroll"});
  ASSERT_EQ(catalog.status, 0) << catalog.err;
  glidepath::PlistHandle roll(glidepath::ParsePlist(catalog.out));
  // The paths are relative to the device folder, starting at DCIM, and do not carry the temporary
  // folder's own path.
  EXPECT_EQ(device_test::Column(roll.get(), "path"),
            (std::vector<std::string>{"DCIM/100APPLE/IMG_0001.JPG", "DCIM/100APPLE/IMG_0002.JPG"}));

  // A category with nothing in it is no failure: the status is 0 and nothing at all is printed,
  // not even an empty property list.
  ToolRun empty = Tool({"catalog", dir_ / "phone", "music"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.out.empty());

  ToolRun list = Tool({"list", "--device", dir_ / "phone"});
  ASSERT_EQ(list.status, 0) << list.err;
  // One line a device with three fields parted by tabs: how it was found, where it is, its name.
  // The tool prints the resolved path, so the expected one goes through RealPath too; a temporary
  // folder reached through a link would otherwise not match.
  EXPECT_EQ(list.out, "path\t" + glidepath::RealPath(dir_ / "phone") + "\tTest Phone\n");
}

// A device names itself: its name may carry terminal control sequences.
TEST_F(DeviceToolTest, ControlCharactersFromTheDeviceNeverReachTheTerminal) {
  // The name holds an escape, a bell, a second escape, a tab, the two-byte UTF-8 form of the
  // control character U+009B, and a delete. The literal is split before "1mName" because a hex
  // escape takes in all hex digits that follow: unsplit, \x9b and the 1 would be read as one
  // number.
  dir_.Write("odd/DeviceInfo.plist",
             "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>DeviceName</key>"
             "<string>Evil\x1b]0;title\x07\x1b[2J\tTab\xc2\x9b"
             "1mName\x7f</string>"
             "</dict></plist>");
  // U+FFFD, the Unicode replacement character, in UTF-8.
  const std::string replaced = "\xef\xbf\xbd";
  ToolRun list = Tool({"list", "--device", dir_ / "odd"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Each control character becomes one replacement, six in all; the two bytes of U+009B count as
  // one character. The harmless rest of a sequence, such as "[2J", stays as plain text. The tab
  // inside the name is replaced as well, which keeps it from looking like a further field of the
  // line.
  EXPECT_EQ(list.out, "path\t" + glidepath::RealPath(dir_ / "odd") + "\tEvil" + replaced +
                          "]0;title" + replaced + replaced + "[2J" + replaced + "Tab" + replaced +
                          "1mName" + replaced + "\n");
  ToolRun info = Tool({"info", dir_ / "odd"});
  ASSERT_EQ(info.status, 0) << info.err;
  // The property list is longer than the name, so its bytes are scanned instead of compared. The
  // cast to unsigned matters: where char is signed, the bytes of the replacement character would
  // be negative and fail the test against 0x20.
  for (size_t i = 0; i < info.out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(info.out[i]);
    bool c1 = c == 0xc2 && i + 1 < info.out.size() &&
              (static_cast<unsigned char>(info.out[i + 1]) & 0xe0) == 0x80;
    // Newlines and tabs are let through because the property list's own layout may use them.
    EXPECT_TRUE((c >= 0x20 && c != 0x7f && !c1) || c == '\n' || c == '\t') << "byte " << i;
  }
  // Without this, an output that dropped the name altogether would pass the scan above.
  EXPECT_NE(info.out.find("Evil" + replaced), std::string::npos);
}

// Both programs' command lines: help and version on standard output with
// status 0, a usage error with 2, a failure with 1 and one line saying why.
TEST_F(DeviceToolTest, ExitCodesAndHelpOfBothPrograms) {
  // A folder that exists but has nothing of a device in it, for the rows that expect "holds no
  // device's media area".
  dir_.Write("notes/readme.txt", "no device here");
  enum Stream { kOut, kErr };
  // One command line and what it must give. The text may stand anywhere in the chosen stream, and
  // the other stream must stay empty.
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    Stream stream;
    std::string text;  // a part of what the stream shows
  };
  // A std::string, so that comparing a row's program with it compares the characters; two plain
  // char pointers would be compared by address.
  const std::string program = GLIDEPATH_PROGRAM;
  // The rows go from help and version (status 0) through usage errors (2) to failures (1). A
  // well-formed command that names a missing folder, a folder without a device or an unusable
  // destination is a failure, not a usage error.
  const Case cases[] = {
      {GLIDEPATH_DEVICE_TOOL, {"--help"}, 0, kOut, "usage: glidepath-device list"},
      {GLIDEPATH_DEVICE_TOOL, {"-h"}, 0, kOut, "--index N"},
      {GLIDEPATH_DEVICE_TOOL, {"export", "--help"}, 0, kOut, "Exit status:"},
      {GLIDEPATH_DEVICE_TOOL, {"--version"}, 0, kOut, "glidepath-device "},
      {GLIDEPATH_DEVICE_TOOL, {"--help"}, 0, kOut, "--write-tags"},
      {GLIDEPATH_PROGRAM, {"--help"}, 0, kOut, "usage: glidepath [--device DIR]"},
      {GLIDEPATH_PROGRAM, {"-h"}, 0, kOut, "--no-device-watch"},
      {GLIDEPATH_PROGRAM, {"--version"}, 0, kOut, "glidepath 2."},
      {GLIDEPATH_PROGRAM, {"--bogus"}, 2, kErr, "unknown option or missing value: --bogus"},
      {GLIDEPATH_PROGRAM, {"--device"}, 2, kErr, "unknown option or missing value: --device"},
      {GLIDEPATH_PROGRAM, {"stray"}, 2, kErr, "unexpected argument: stray"},
      {GLIDEPATH_DEVICE_TOOL, {}, 2, kErr, "a command is needed"},
      {GLIDEPATH_DEVICE_TOOL, {"bogus"}, 2, kErr, "unknown command: bogus"},
      {GLIDEPATH_DEVICE_TOOL, {"info"}, 2, kErr, "info takes DEVICE"},
      {GLIDEPATH_DEVICE_TOOL, {"pair"}, 2, kErr, "pair takes DEVICE"},
      {GLIDEPATH_DEVICE_TOOL, {"list", "--bogus"}, 2, kErr, "list takes --device DIR"},
      {GLIDEPATH_DEVICE_TOOL, {"list", "--device"}, 2, kErr, "--device needs a DIR"},
      {GLIDEPATH_DEVICE_TOOL,
       {"catalog", dir_ / "phone", "songs"},
       2,
       kErr,
       "unknown category: songs; the categories are music movies tvshows podcasts audiobooks "
       "books ringtones playlists voicememos cameraroll photos"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "songs", dir_ / "out"},
       2,
       kErr,
       "unknown category: songs; the categories are music"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "music", dir_ / "out", "--rule", "ask"},
       2,
       kErr,
       "--rule takes"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "music", dir_ / "out", "--playlist", "Gym"},
       2,
       kErr,
       "--playlist goes with the category playlists"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "playlists", dir_ / "out", "--collection", "Books"},
       2,
       kErr,
       "--collection goes with the category books"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "playlists", dir_ / "out", "--playlist"},
       2,
       kErr,
       "needs a NAME"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "playlists", dir_ / "out", "--playlist", "Gym", "--index", "0"},
       2,
       kErr,
       "--index takes a number from 1"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "playlists", dir_ / "out", "--index", "2"},
       2,
       kErr,
       "--index goes with --playlist, --collection or --album"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "music", dir_ / "out", "extra"},
       2,
       kErr,
       "export takes DEVICE CATEGORY DEST"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "music", dir_ / "out", "--bogus"},
       2,
       kErr,
       "unknown option: --bogus"},
      {GLIDEPATH_DEVICE_TOOL, {"export", dir_ / "phone", "music"}, 2, kErr, "export takes"},
      {GLIDEPATH_DEVICE_TOOL,
       {"list", "--device", dir_ / "nothing-here"},
       1,
       kErr,
       "no such folder: " + dir_ / "nothing-here"},
      {GLIDEPATH_DEVICE_TOOL, {"info", dir_ / "nothing-here"}, 1, kErr, "no such folder"},
      {GLIDEPATH_DEVICE_TOOL, {"info", dir_ / "notes"}, 1, kErr, "holds no device's media area"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "notes", "music", dir_ / "out"},
       1,
       kErr,
       "holds no device's media area"},
      {GLIDEPATH_DEVICE_TOOL, {"info", "00008030-0000000000000000"}, 1, kErr, "is connected"},
      {GLIDEPATH_DEVICE_TOOL,
       {"export", dir_ / "phone", "cameraroll", dir_ / "phone/DeviceInfo.plist/x"},
       1,
       kErr,
       "cannot export into " + dir_ / "phone/DeviceInfo.plist/x" +
           ": its path leads to a file, not a folder"},
  };
  // A build of the tests alone (the sanitizers') has no window program.
  const bool have_program = access(GLIDEPATH_PROGRAM, X_OK) == 0;
  if (!have_program) std::cout << "no " << program << ": its command line is left out\n";
  // Points the USB device service at a socket that does not exist, so the row that asks for a
  // device by its identifier gets the same answer on a machine with a phone plugged in.
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (dir_ / "no-usbmuxd")).c_str(), 1);
  for (const Case& c : cases) {
    if (c.program == program && !have_program) continue;
    // The trace spells out the command line, for example "glidepath --bogus", so a failed check
    // names its row.
    std::string shown = c.program == program ? "glidepath" : "glidepath-device";
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE(shown);
    // No window and no display are needed to answer.
    const char* display = getenv("DISPLAY");
    // Copied before the variable is removed, because the pointer that getenv returned may no
    // longer be good after unsetenv.
    const std::string kept = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    const ToolRun run = Tool(c.program, c.args);
    if (!kept.empty()) setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(run.status, c.status);
    // The name is a reference into run, which lives until the end of this round of the loop.
    const std::string& shown_text = c.stream == kOut ? run.out : run.err;
    EXPECT_NE(shown_text.find(c.text), std::string::npos) << shown_text;
    if (c.stream == kOut) {
      EXPECT_TRUE(run.err.empty()) << run.err;
    } else {
      EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // A failure is one line; a usage error its line and where the usage is.
    if (c.status > 0) {
      // The status doubles as the expected number of lines: 1 for a failure's single line, 2 for a
      // usage error's line plus the hint. A new row with another status, or a message of several
      // lines, would need its own count here.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.status) << run.err;
    }
  }
  unsetenv("USBMUXD_SOCKET_ADDRESS");
  // The version is the project's, then the libimobiledevice in use.
  const ToolRun version = Tool(GLIDEPATH_DEVICE_TOOL, {"--version"});
  // regex_match must cover the whole output, so these two lines are all that may be printed; a
  // search would let extra text through.
  EXPECT_TRUE(std::regex_match(
      version.out,
      std::regex("glidepath-device [0-9]+\\.[0-9]+\\.[0-9]+\nlibimobiledevice [^\n]+\n")))
      << version.out;
}

// Adds a media library of four songs and three playlists, and a book in the Purchases collection,
// to the phone of the base class. Tests that need other songs write their own library over this
// one.
class ExportToolTest : public DeviceToolTest {
 protected:
  void SetUp() override {
    // The base class goes first, since it makes the phone folder and sets HOME. If an ASSERT below
    // fails, gtest does not run the test body.
    DeviceToolTest::SetUp();
    std::vector<demo::LibrarySong> songs(4);
    // The first title holds characters that a file name cannot or should not carry, the second a
    // terminal sequence, and the last belongs to a song whose file is never written.
    const char* titles[] = {"AC/DC: Live?", "Evil\x1b[2J", "Calm", "Gone"};
    const char* files[] = {"AAAA.mp3", "BBBB.m4a", "CCCC.mp3", "DDDD.mp3"};
    for (size_t i = 0; i < songs.size(); ++i) {
      songs[i].title = titles[i];
      songs[i].folder = "iTunes_Control/Music/F00";
      songs[i].file = files[i];
      songs[i].size = 5;
      // Each file's content is its own name, so reading an exported file tells which song it came
      // from. That makes 8 bytes a file, while the library claims 5.
      if (i < 3) dir_.Write(std::string("phone/iTunes_Control/Music/F00/") + files[i], files[i]);
    }
    dir_.MakeFolder("phone/iTunes_Control/iTunes");
    // The numbers are positions in songs: "Road Trip " plays the first and third, "Gym" the third,
    // "gym" the first. The trailing blank and the two names that differ in case alone are there
    // for the tests of name matching.
    ASSERT_TRUE(demo::WriteMediaLibrary(dir_ / "phone/iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                                        songs,
                                        {{"Road Trip ", {0, 2}}, {"Gym", {2}}, {"gym", {0}}}));
    // The book is a folder although its name ends in .epub; the export has to pack it into a
    // single file.
    ASSERT_TRUE(demo::WriteBookFolder(dir_ / "phone/Books/Purchases/guide.epub", "Guide", "Ada"));
    // The purchase list calls the book "Cloud Guide" while the book calls itself "Guide", so the
    // exported file's name shows which of the two was used.
    dir_.Write("phone/Books/Purchases/Purchases.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Books</key><array>"
               "<dict><key>Name</key><string>Cloud Guide</string><key>Path</key>"
               "<string>guide.epub</string></dict></array></dict></plist>");
  }

  // Puts the command and the device in front: {"music", DEST} is run as export PHONE music DEST.
  // The arguments come by value, so the caller's list is not changed.
  ToolRun Export(std::vector<std::string> args) {
    args.insert(args.begin(), {"export", dir_ / "phone"});
    return Tool(args);
  }
};

TEST_F(ExportToolTest, ExportsACategoryFileByFileWithClosingCounts) {
  ToolRun run = Export({"music", dir_ / "out/Music"});
  EXPECT_EQ(run.status, 1) << run.err;  // one song's file is missing
  // The lines follow the titles, not the library, where "Evil" stands before "Calm". The slash,
  // colon, question mark and escape each turn into an underscore. The size is that of the bytes
  // written: three files of 8 make 24 bytes, or 0.02KB, where the library's 5 bytes a song would
  // give 0.01KB.
  EXPECT_EQ(run.out,
            "exported: AC_DC_ Live_.mp3\n"
            "exported: Calm.mp3\n"
            "exported: Evil_[2J.m4a\n"
            "failed: Gone.mp3 (it is missing or unreadable on the device)\n"
            "Exported: 3 (0.02KB) in T s\n"
            "Skipped: 0\n"
            "Failed: 1 (read error: 1)\n"
            "report: Export report.txt\n"
            "3 exported, 0 skipped, 1 failed\n");
  // The song that failed leaves no empty or partial file behind.
  EXPECT_EQ(dir_.List("out/Music"),
            (std::vector<std::string>{"AC_DC_ Live_.mp3", "Calm.mp3", "Evil_[2J.m4a",
                                      "Export report.txt"}));
  const std::string report = dir_.Read("out/Music/Export report.txt");
  // The time in the report is the real one, so the text before it and the text after it are
  // compared apart. The next line skips the three characters of " s\n" to reach the second line.
  EXPECT_EQ(report.rfind("Exported: 3 (0.02KB) in ", 0), 0u) << report;
  EXPECT_EQ(report.substr(report.find(" s\n") + 3),
            "Skipped: 0\nFailed: 1 (read error: 1)\n\nGone.mp3: read error\n");
  EXPECT_EQ(dir_.Read("out/Music/Calm.mp3"), "CCCC.mp3");

  // Without a rule a clash is skipped, and the skips are said in one line
  // (one a file with --verbose).
  dir_.Write("out/Music/Calm.mp3", "mine");
  // A playlist goes into a sub-folder named after it, so this run does not touch the Calm.mp3 that
  // was just put in the folder itself.
  run = Export({"playlists", dir_ / "out/Music", "--playlist", "Gym"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = Export({"music", dir_ / "out/Music", "--verbose"});
  // Cutting at "failed:" leaves the lines printed for the skipped files, which come first because
  // Gone is last by title.
  EXPECT_EQ(run.out.substr(0, run.out.find("failed:")),
            "skipped: AC_DC_ Live_.mp3 (a file of that name exists)\n"
            "skipped: Calm.mp3 (a file of that name exists)\n"
            "skipped: Evil_[2J.m4a (a file of that name exists)\n");
  run = Export({"music", dir_ / "out/Music"});
  // Reports are numbered, not overwritten: the first music run wrote "Export report.txt", the
  // verbose one took (1), and this one gets (2). The playlist run between them had no failure and
  // took no number.
  EXPECT_EQ(run.out,
            "failed: Gone.mp3 (it is missing or unreadable on the device)\n"
            "Exported: 0 (0KB) in T s\n"
            "Skipped: 3 (a file of that name exists: 3)\n"
            "Failed: 1 (read error: 1)\n"
            "report: Export report (2).txt\n"
            "0 exported, 3 skipped, 1 failed\n");
  EXPECT_EQ(dir_.Read("out/Music/Calm.mp3"), "mine");

  // The three rules in turn on the same clash: rename keeps both files, replace overwrites the
  // "mine" written above, and skip gives the same counts as no rule at all.
  run = Export({"music", dir_ / "out/Music", "--rule", "rename"});
  EXPECT_NE(run.out.find("exported: Calm (1).mp3\n"), std::string::npos) << run.out;
  run = Export({"music", dir_ / "out/Music", "--rule", "replace"});
  EXPECT_NE(run.out.find("exported: Calm.mp3\n"), std::string::npos) << run.out;
  EXPECT_EQ(dir_.Read("out/Music/Calm.mp3"), "CCCC.mp3");
  run = Export({"music", dir_ / "out/Music", "--rule", "skip"});
  EXPECT_NE(run.out.find("0 exported, 3 skipped, 1 failed\n"), std::string::npos) << run.out;
}

TEST_F(ExportToolTest, OnePlaylistOrCollectionIntoItsSubFolder) {
  ToolRun run = Export({"playlists", dir_ / "out", "--playlist", "Road Trip "});
  EXPECT_EQ(run.status, 0) << run.err;
  // Names are shown relative to the destination, with the playlist's folder in front and its
  // trailing blank gone. With no failure there is no report line.
  EXPECT_EQ(run.out,
            "exported: Road Trip/AC_DC_ Live_.mp3\n"
            "exported: Road Trip/Calm.mp3\n"
            "Exported: 2 (0.02KB) in T s\n"
            "Skipped: 0\n"
            "Failed: 0\n"
            "2 exported, 0 skipped, 0 failed\n");
  // The list's entries are relative to the folder it lies in. It shows the real title, "AC/DC:
  // Live?", next to the cleaned file name, and -1 as the length because no length was set for
  // these songs.
  EXPECT_EQ(dir_.Read("out/Road Trip/Road Trip.m3u8"),
            "#EXTM3U\n#EXTINF:-1,AC/DC: Live?\nAC_DC_ Live_.mp3\n#EXTINF:-1,Calm\nCalm.mp3\n");
  // The same letters in another case find the playlist when no name is exact.
  run = Export({"playlists", dir_ / "out", "--playlist", "road trip ", "--rule", "skip"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Takes the last line: the search starts at the second to last character, so it passes over the
  // final newline and stops at the one before the last line.
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
            "0 exported, 2 skipped, 0 failed\n");

  // Collections are matched without regard to case too; the folder keeps the spelling of the
  // device, "Purchases".
  run = Export({"books", dir_ / "out", "--collection", "purchases"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "exported: Purchases/Cloud Guide.epub\nExported: 1 (1.53KB) in T s\nSkipped: 0\n"
            "Failed: 0\n1 exported, 0 skipped, 0 failed\n");
  // A ZIP member's header is 30 bytes long and its name follows, so these 8 characters show that
  // the file is an archive whose first member is "mimetype".
  EXPECT_EQ(dir_.Read("out/Purchases/Cloud Guide.epub").compare(30, 8, "mimetype"), 0);

  run = Export({"playlists", dir_ / "all"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Without --playlist each playlist gets its folder. "Gym" and "gym" stay two, which needs a file
  // system that tells case apart.
  EXPECT_EQ(dir_.List("all"), (std::vector<std::string>{"Gym", "Road Trip", "gym"}));
}

TEST_F(ExportToolTest, OnlyNewSkipsWhatAnEarlierExportExported) {
  // The memory is still empty, so --only-new holds nothing back on this first run.
  ToolRun run = Export({"music", dir_ / "out", "--only-new"});
  EXPECT_NE(run.out.find("3 exported, 0 skipped, 1 failed\n"), std::string::npos) << run.out;
  // Gone from the folder, the songs still count as exported.
  glidepath::RemoveTree(dir_ / "out");
  run = Export({"music", dir_ / "out", "--only-new"});
  // Gone.mp3 is tried again, as a failed song is not remembered as exported. The report has its
  // plain name because the earlier one went with the folder.
  EXPECT_EQ(run.out,
            "failed: Gone.mp3 (it is missing or unreadable on the device)\n"
            "Exported: 0 (0KB) in T s\n"
            "Skipped: 3 (exported before: 3)\n"
            "Failed: 1 (read error: 1)\n"
            "report: Export report.txt\n"
            "0 exported, 3 skipped, 1 failed\n");
  EXPECT_EQ(dir_.List("out"), std::vector<std::string>{"Export report.txt"});

  // A playlist of songs exported before lists them where they went.
  run = Export({"playlists", dir_ / "lists", "--playlist", "Gym", "--only-new", "--verbose"});
  // The path is built from the whole right-hand text, since / binds before +. A skipped song is
  // shown here with its full path, as it lies outside this export's destination.
  EXPECT_NE(run.out.find("skipped: " + dir_ / "out/Calm.mp3 (exported before)\n"),
            std::string::npos)
      << run.out;
  // From lists/Gym two steps up lead to the temporary folder, and from there out/Calm.mp3 is the
  // place the first export gave the song.
  EXPECT_EQ(dir_.Read("lists/Gym/Gym.m3u8"), "#EXTM3U\n#EXTINF:-1,Calm\n../../out/Calm.mp3\n");

  // Another memory file knows nothing yet.
  run = Export({"music", dir_ / "again", "--only-new", "--memory", dir_ / "other.sqlite"});
  // What counts as exported before depends on the memory file alone: all three songs go out again
  // although the default memory knows them.
  EXPECT_NE(run.out.find("3 exported, 0 skipped, 1 failed\n"), std::string::npos) << run.out;
  run = Export({"music", dir_ / "again", "--only-new", "--memory", dir_ / "none/memory.sqlite"});
  // The folder "none" does not exist, so the memory cannot be opened. The command line itself was
  // well formed, hence status 1 and no usage hint.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "glidepath-device: cannot open the export memory " +
                         dir_ / "none/memory.sqlite" + "\n");
  EXPECT_FALSE(dir_.Exists("again/Calm (1).mp3"));
  run = Export({"music", dir_ / "again", "--memory"});
  EXPECT_EQ(run.status, 2);
  // An option at the end without its value is a usage error, so the hint follows.
  EXPECT_EQ(run.err, "glidepath-device: --memory needs a FILE\n" + kUsageHint);
}

TEST_F(ExportToolTest, ANameThatSeveralShareIsRefusedWithTheList) {
  // "GYM" matches neither playlist exactly and both when case is ignored, so there is no single
  // choice. "Gym", as used in the tests above, is an exact match and is taken without a question.
  ToolRun run = Export({"playlists", dir_ / "out", "--playlist", "GYM"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "glidepath-device: 2 playlists are named \"GYM\"; pick one with --index N:\n"
            "  1: \"Gym\" (1 item)\n"
            "  2: \"gym\" (1 item)\n");
  EXPECT_TRUE(run.out.empty());
  // The name is settled before the destination folder is made, so a refused export leaves nothing
  // on disk.
  EXPECT_FALSE(dir_.Exists("out"));

  run = Export({"playlists", dir_ / "out", "--playlist", "Nope"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "glidepath-device: no playlist is named \"Nope\"\n");
}

TEST_F(ExportToolTest, PatternsMakeFoldersAndNames) {
  std::vector<demo::LibrarySong> songs(2);
  // The values are in the order of the struct's fields; the title, artist and album are the ones
  // that the patterns below use.
  songs[0] = {"Intro", "Mira", "Tide Tables", "Jazz", "iTunes_Control/Music/F00", "AAAA.mp3"};
  songs[0].track = 1;
  songs[1] = {"Calm", "", "", "", "iTunes_Control/Music/F00", "CCCC.mp3"};
  // Takes the place of the library that SetUp wrote. The song files AAAA.mp3 and CCCC.mp3 from
  // SetUp are used again.
  ASSERT_TRUE(demo::WriteMediaLibrary(dir_ / "phone/iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                                      songs, {{"Mix", {0}}}));
  ToolRun run = Export({"music", dir_ / "out", "--folder-pattern", "{artist}/{album}",
                        "--name-pattern", "{track:02} {title}"});
  EXPECT_EQ(run.status, 0) << run.err;
  // {track:02} pads the number to two digits, so track 1 gives "01 Intro". Calm has no track, and
  // its name starts without a leftover blank. The order is still by title, since by folder Mira
  // would come before Unknown Artist.
  EXPECT_EQ(run.out,
            "exported: Unknown Artist/Unknown Album/Calm.mp3\n"
            "exported: Mira/Tide Tables/01 Intro.mp3\n"
            "Exported: 2 (0.02KB) in T s\nSkipped: 0\nFailed: 0\n"
            "2 exported, 0 skipped, 0 failed\n");

  struct Refused {
    std::vector<std::string> args;
    const char* error;
  };
  // Two rows have a pattern that cannot be read, and two have a pattern option that the category
  // does not take. Both kinds are usage errors.
  const Refused refused[] = {
      {{"music", "--folder-pattern", "{composer}"},
       "glidepath-device: --folder-pattern: Unknown field {composer}.\n"},
      {{"music", "--name-pattern", "{title"},
       "glidepath-device: --name-pattern: A \"{\" is not closed by a \"}\".\n"},
      {{"cameraroll", "--name-pattern", "{year}"},
       "glidepath-device: --name-pattern does not go with cameraroll\n"},
      {{"playlists", "--folder-pattern", "{artist}"},
       "glidepath-device: --folder-pattern does not go with playlists\n"},
  };
  for (const Refused& c : refused) {
    std::vector<std::string> args = c.args;
    // The destination belongs right after the category: {"music", "--name-pattern", P} becomes
    // {"music", DEST, "--name-pattern", P}.
    args.insert(args.begin() + 1, dir_ / "refused");
    run = Export(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error + kUsageHint);
    // The patterns are checked before anything is made at the destination.
    EXPECT_FALSE(dir_.Exists("refused"));
  }
}

// Three songs of one title, one of them twice in a playlist, and two
// playlists of one name (one with a trailing blank): every song is kept,
// each playlist gets its own folder, and --index picks one of them.
TEST_F(ExportToolTest, SameNamedSongsAndPlaylists) {
  std::vector<demo::LibrarySong> songs(3);
  const char* files[] = {"AAAA.mp3", "CCCC.mp3", "EEEE.mp3"};
  for (size_t i = 0; i < songs.size(); ++i) {
    songs[i].title = "Intro";
    songs[i].folder = "iTunes_Control/Music/F00";
    songs[i].file = files[i];
    // Lengths of 61, 62 and 63 seconds tell the three songs apart in a playlist file, where their
    // titles are the same.
    songs[i].length_ms = 61000 + 1000 * i;
    dir_.Write(std::string("phone/iTunes_Control/Music/F00/") + files[i], files[i]);
  }
  ASSERT_TRUE(
      demo::WriteMediaLibrary(dir_ / "phone/iTunes_Control/iTunes/MediaLibrary.sqlitedb", songs,
                              {{"Road Trip", {0, 1, 0, 2}}, {"Gym", {2}}, {"Road Trip ", {1}}}));
  ToolRun run = Export({"music", dir_ / "music"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The first song keeps the plain name and the later ones count up from (1), in library order as
  // the titles are equal.
  EXPECT_EQ(run.out.substr(0, run.out.find("Exported:")),
            "exported: Intro.mp3\nexported: Intro (1).mp3\nexported: Intro (2).mp3\n");
  EXPECT_EQ(dir_.Read("music/Intro (2).mp3"), "EEEE.mp3");

  run = Export({"playlists", dir_ / "out", "--playlist", "Road Trip"});
  EXPECT_EQ(run.status, 1);
  // Blanks at the ends do not count in the comparison, so the exact spelling "Road Trip" does not
  // settle it. The 4 items are entries, with the repeated song counted twice.
  EXPECT_EQ(run.err,
            "glidepath-device: 2 playlists are named \"Road Trip\"; pick one with --index N:\n"
            "  1: \"Road Trip\" (4 items)\n"
            "  2: \"Road Trip \" (1 item)\n");
  run = Export({"playlists", dir_ / "out", "--playlist", "Road Trip", "--index", "3"});
  EXPECT_EQ(run.status, 1);
  // How many playlists share a name is known only from the device, so an index that is too high is
  // a failure with status 1, while --index 0 is a usage error.
  EXPECT_EQ(run.err, "glidepath-device: 2 playlists are named \"Road Trip\", not 3\n");

  run = Export({"playlists", dir_ / "out", "--playlist", "Road Trip", "--index", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find("Exported:")),
            "exported: Road Trip/Intro.mp3\nexported: Road Trip/Intro (1).mp3\n"
            "exported: Road Trip/Intro (2).mp3\n");
  // The entries are songs 0, 1, 0 and 2. The repeated song is exported once and listed twice, so
  // four entries point at three files.
  EXPECT_EQ(dir_.Read("out/Road Trip/Road Trip.m3u8"),
            "#EXTM3U\n#EXTINF:61,Intro\nIntro.mp3\n#EXTINF:62,Intro\nIntro (1).mp3\n"
            "#EXTINF:61,Intro\nIntro.mp3\n#EXTINF:63,Intro\nIntro (2).mp3\n");
  // The second, found by its trimmed name, has a folder of its own.
  run = Export({"playlists", dir_ / "out", "--playlist", "road trip", "--index", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Numbering starts anew in each folder, so this song is plain Intro.mp3 here although it was
  // Intro (1).mp3 in the other playlist's folder.
  EXPECT_EQ(run.out.substr(0, run.out.find("Exported:")), "exported: Road Trip (1)/Intro.mp3\n");
  EXPECT_EQ(dir_.Read("out/Road Trip (1)/Intro.mp3"), "CCCC.mp3");

  run = Export({"playlists", dir_ / "all"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir_.List("all"), (std::vector<std::string>{"Gym", "Road Trip", "Road Trip (1)"}));
  // The playlist file takes the name of its folder, with the (1) included.
  EXPECT_EQ(dir_.List("all/Road Trip (1)"),
            (std::vector<std::string>{"Intro.mp3", "Road Trip (1).m3u8"}));
}

}  // namespace
