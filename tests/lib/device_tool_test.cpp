// The glidepath-device tool, run as a user runs it.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "demo_writers.h"
#include "device_fixture.h"
#include "plist_values.h"

namespace {

using device_test::TempFolder;

using device_test::ToolRun;

// The time an export took is the one figure of its closing lines that
// changes from run to run.
ToolRun Tool(const std::vector<std::string>& args) {
  ToolRun run = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, args);
  run.out = std::regex_replace(run.out, std::regex(" in [0-9.]+ s\n"), " in T s\n");
  return run;
}

class DeviceToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The export memory lives in the documents folder, which is the home
    // folder when no other is set.
    dir_.MakeFolder("home");
    setenv("HOME", (dir_ / "home").c_str(), 1);
    dir_.Write("phone/DeviceInfo.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
               "<key>DeviceName</key><string>Test Phone</string>"
               "<key>ProductType</key><string>iPhone14,2</string></dict></plist>");
    dir_.Write("phone/DCIM/100APPLE/IMG_0001.JPG", "jpeg");
    dir_.Write("phone/DCIM/100APPLE/IMG_0002.JPG", "jpeg");
  }
  TempFolder dir_;
};

TEST_F(DeviceToolTest, PrintsInformationAndCatalogues) {
  ToolRun info = Tool({"info", dir_ / "phone"});
  ASSERT_EQ(info.status, 0) << info.err;
  glidepath::PlistHandle parsed(glidepath::ParsePlist(info.out));
  EXPECT_EQ(glidepath::DictString(parsed.get(), "DeviceName"), "Test Phone");
  EXPECT_EQ(glidepath::DictString(parsed.get(), "Type"), "iPhone14,2");

  ToolRun catalog = Tool({"catalog", dir_ / "phone", "cameraroll"});
  ASSERT_EQ(catalog.status, 0) << catalog.err;
  glidepath::PlistHandle roll(glidepath::ParsePlist(catalog.out));
  EXPECT_EQ(device_test::Column(roll.get(), "path"),
            (std::vector<std::string>{"DCIM/100APPLE/IMG_0001.JPG", "DCIM/100APPLE/IMG_0002.JPG"}));

  ToolRun empty = Tool({"catalog", dir_ / "phone", "music"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.out.empty());

  ToolRun list = Tool({"list", "--device", dir_ / "phone"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "path\t" + glidepath::RealPath(dir_ / "phone") + "\tTest Phone\n");
}

// A device names itself: its name may carry terminal control sequences.
TEST_F(DeviceToolTest, ControlCharactersFromTheDeviceNeverReachTheTerminal) {
  dir_.Write("odd/DeviceInfo.plist",
             "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>DeviceName</key>"
             "<string>Evil\x1b]0;title\x07\x1b[2J\tTab\xc2\x9b"
             "1mName\x7f</string>"
             "</dict></plist>");
  const std::string replaced = "\xef\xbf\xbd";
  ToolRun list = Tool({"list", "--device", dir_ / "odd"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "path\t" + glidepath::RealPath(dir_ / "odd") + "\tEvil" + replaced +
                          "]0;title" + replaced + replaced + "[2J" + replaced + "Tab" + replaced +
                          "1mName" + replaced + "\n");
  ToolRun info = Tool({"info", dir_ / "odd"});
  ASSERT_EQ(info.status, 0) << info.err;
  for (size_t i = 0; i < info.out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(info.out[i]);
    bool c1 = c == 0xc2 && i + 1 < info.out.size() &&
              (static_cast<unsigned char>(info.out[i + 1]) & 0xe0) == 0x80;
    EXPECT_TRUE((c >= 0x20 && c != 0x7f && !c1) || c == '\n' || c == '\t') << "byte " << i;
  }
  EXPECT_NE(info.out.find("Evil" + replaced), std::string::npos);
}

TEST_F(DeviceToolTest, ErrorsAreOneLineAndAFailingExit) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // a part of the line on standard error
  };
  const Case cases[] = {
      {{"catalog", dir_ / "phone", "songs"}, 1, "unknown category: songs"},
      {{"info", dir_ / "nothing-here"}, 1, "no such folder"},
      {{"info", "00008030-0000000000000000"}, 1, "is connected"},
      {{"list", "--bogus"}, 1, "bad argument"},
      {{"export", dir_ / "phone", "songs", dir_ / "out"}, 1, "unknown category: songs"},
      {{"export", dir_ / "phone", "music", dir_ / "out", "--rule", "ask"}, 1, "--rule takes"},
      {{"export", dir_ / "phone", "music", dir_ / "out", "--playlist", "Gym"},
       1,
       "--playlist goes with the category playlists"},
      {{"export", dir_ / "phone", "playlists", dir_ / "out", "--collection", "Books"},
       1,
       "--collection goes with the category books"},
      {{"export", dir_ / "phone", "playlists", dir_ / "out", "--playlist"}, 1, "needs a NAME"},
      {{"export", dir_ / "phone", "music", dir_ / "out", "extra"}, 1, "DEVICE CATEGORY DEST"},
      {{"export", dir_ / "phone", "cameraroll", dir_ / "phone/DeviceInfo.plist/x"},
       1,
       "cannot make"},
      {{"export", dir_ / "phone", "music"}, 2, "usage"},
      {{"info"}, 2, "usage"},
      {{}, 2, "usage"},
  };
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (dir_ / "no-usbmuxd")).c_str(), 1);
  for (const Case& c : cases) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_TRUE(run.out.empty()) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  unsetenv("USBMUXD_SOCKET_ADDRESS");
}

class ExportToolTest : public DeviceToolTest {
 protected:
  void SetUp() override {
    DeviceToolTest::SetUp();
    std::vector<demo::LibrarySong> songs(4);
    const char* titles[] = {"AC/DC: Live?", "Evil\x1b[2J", "Calm", "Gone"};
    const char* files[] = {"AAAA.mp3", "BBBB.m4a", "CCCC.mp3", "DDDD.mp3"};
    for (size_t i = 0; i < songs.size(); ++i) {
      songs[i].title = titles[i];
      songs[i].folder = "iTunes_Control/Music/F00";
      songs[i].file = files[i];
      songs[i].size = 5;
      if (i < 3) dir_.Write(std::string("phone/iTunes_Control/Music/F00/") + files[i], files[i]);
    }
    dir_.MakeFolder("phone/iTunes_Control/iTunes");
    ASSERT_TRUE(demo::WriteMediaLibrary(dir_ / "phone/iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                                        songs,
                                        {{"Road Trip ", {0, 2}}, {"Gym", {2}}, {"gym", {0}}}));
    ASSERT_TRUE(demo::WriteBookFolder(dir_ / "phone/Books/Purchases/guide.epub", "Guide", "Ada"));
    dir_.Write("phone/Books/Purchases/Purchases.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Books</key><array>"
               "<dict><key>Name</key><string>Cloud Guide</string><key>Path</key>"
               "<string>guide.epub</string></dict></array></dict></plist>");
  }

  ToolRun Export(std::vector<std::string> args) {
    args.insert(args.begin(), {"export", dir_ / "phone"});
    return Tool(args);
  }
};

TEST_F(ExportToolTest, ExportsACategoryFileByFileWithClosingCounts) {
  ToolRun run = Export({"music", dir_ / "out/Music"});
  EXPECT_EQ(run.status, 1) << run.err;  // one song's file is missing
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
  EXPECT_EQ(dir_.List("out/Music"),
            (std::vector<std::string>{"AC_DC_ Live_.mp3", "Calm.mp3", "Evil_[2J.m4a",
                                      "Export report.txt"}));
  const std::string report = dir_.Read("out/Music/Export report.txt");
  EXPECT_EQ(report.rfind("Exported: 3 (0.02KB) in ", 0), 0u) << report;
  EXPECT_EQ(report.substr(report.find(" s\n") + 3),
            "Skipped: 0\nFailed: 1 (read error: 1)\n\nGone.mp3: read error\n");
  EXPECT_EQ(dir_.Read("out/Music/Calm.mp3"), "CCCC.mp3");

  // Without a rule a clash is skipped and said.
  dir_.Write("out/Music/Calm.mp3", "mine");
  run = Export({"playlists", dir_ / "out/Music", "--playlist", "Gym"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = Export({"music", dir_ / "out/Music"});
  EXPECT_EQ(run.out,
            "skipped: AC_DC_ Live_.mp3 (a file of that name exists)\n"
            "skipped: Calm.mp3 (a file of that name exists)\n"
            "skipped: Evil_[2J.m4a (a file of that name exists)\n"
            "failed: Gone.mp3 (it is missing or unreadable on the device)\n"
            "Exported: 0 (0KB) in T s\n"
            "Skipped: 3 (a file of that name exists: 3)\n"
            "Failed: 1 (read error: 1)\n"
            "report: Export report (1).txt\n"
            "0 exported, 3 skipped, 1 failed\n");
  EXPECT_EQ(dir_.Read("out/Music/Calm.mp3"), "mine");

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
  EXPECT_EQ(run.out,
            "exported: Road Trip/AC_DC_ Live_.mp3\n"
            "exported: Road Trip/Calm.mp3\n"
            "Exported: 2 (0.02KB) in T s\n"
            "Skipped: 0\n"
            "Failed: 0\n"
            "2 exported, 0 skipped, 0 failed\n");
  EXPECT_EQ(dir_.Read("out/Road Trip/Road Trip.m3u8"),
            "#EXTM3U\n#EXTINF:-1,AC/DC: Live?\nAC_DC_ Live_.mp3\n#EXTINF:-1,Calm\nCalm.mp3\n");
  // The same letters in another case find the playlist when no name is exact.
  run = Export({"playlists", dir_ / "out", "--playlist", "road trip ", "--rule", "skip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
            "0 exported, 2 skipped, 0 failed\n");

  run = Export({"books", dir_ / "out", "--collection", "purchases"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "exported: Purchases/Cloud Guide.epub\nExported: 1 (1.53KB) in T s\nSkipped: 0\n"
            "Failed: 0\n1 exported, 0 skipped, 0 failed\n");
  EXPECT_EQ(dir_.Read("out/Purchases/Cloud Guide.epub").compare(30, 8, "mimetype"), 0);

  run = Export({"playlists", dir_ / "all"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir_.List("all"), (std::vector<std::string>{"Gym", "Road Trip", "gym"}));
}

TEST_F(ExportToolTest, OnlyNewSkipsWhatAnEarlierExportExported) {
  ToolRun run = Export({"music", dir_ / "out", "--only-new"});
  EXPECT_NE(run.out.find("3 exported, 0 skipped, 1 failed\n"), std::string::npos) << run.out;
  // Gone from the folder, the songs still count as exported.
  glidepath::RemoveTree(dir_ / "out");
  run = Export({"music", dir_ / "out", "--only-new"});
  EXPECT_EQ(run.out,
            "skipped: AC_DC_ Live_.mp3 (exported before)\n"
            "skipped: Calm.mp3 (exported before)\n"
            "skipped: Evil_[2J.m4a (exported before)\n"
            "failed: Gone.mp3 (it is missing or unreadable on the device)\n"
            "Exported: 0 (0KB) in T s\n"
            "Skipped: 3 (exported before: 3)\n"
            "Failed: 1 (read error: 1)\n"
            "report: Export report.txt\n"
            "0 exported, 3 skipped, 1 failed\n");
  EXPECT_EQ(dir_.List("out"), std::vector<std::string>{"Export report.txt"});

  // A playlist of songs exported before lists them where they went.
  run = Export({"playlists", dir_ / "lists", "--playlist", "Gym", "--only-new"});
  EXPECT_NE(run.out.find("skipped: " + dir_ / "out/Calm.mp3 (exported before)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(dir_.Read("lists/Gym/Gym.m3u8"), "#EXTM3U\n#EXTINF:-1,Calm\n../../out/Calm.mp3\n");

  // Another memory file knows nothing yet.
  run = Export({"music", dir_ / "again", "--only-new", "--memory", dir_ / "other.sqlite"});
  EXPECT_NE(run.out.find("3 exported, 0 skipped, 1 failed\n"), std::string::npos) << run.out;
  run = Export({"music", dir_ / "again", "--only-new", "--memory", dir_ / "none/memory.sqlite"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "glidepath-device: cannot open the export memory " +
                         dir_ / "none/memory.sqlite" + "\n");
  EXPECT_FALSE(dir_.Exists("again/Calm (1).mp3"));
  run = Export({"music", dir_ / "again", "--memory"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "glidepath-device: --memory needs a FILE\n");
}

TEST_F(ExportToolTest, ANameThatSeveralShareIsRefusedWithTheList) {
  ToolRun run = Export({"playlists", dir_ / "out", "--playlist", "GYM"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "glidepath-device: 2 playlists are named \"GYM\"; give a name only one has:\n"
            "  \"Gym\" (1 item)\n"
            "  \"gym\" (1 item)\n");
  EXPECT_TRUE(run.out.empty());
  EXPECT_FALSE(dir_.Exists("out"));

  run = Export({"playlists", dir_ / "out", "--playlist", "Nope"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "glidepath-device: no playlist is named \"Nope\"\n");
}

TEST_F(ExportToolTest, PatternsMakeFoldersAndNames) {
  std::vector<demo::LibrarySong> songs(2);
  songs[0] = {"Intro", "Mira", "Tide Tables", "Jazz", "iTunes_Control/Music/F00", "AAAA.mp3"};
  songs[0].track = 1;
  songs[1] = {"Calm", "", "", "", "iTunes_Control/Music/F00", "CCCC.mp3"};
  ASSERT_TRUE(demo::WriteMediaLibrary(dir_ / "phone/iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                                      songs, {{"Mix", {0}}}));
  ToolRun run = Export({"music", dir_ / "out", "--folder-pattern", "{artist}/{album}",
                        "--name-pattern", "{track:02} {title}"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "exported: Unknown Artist/Unknown Album/Calm.mp3\n"
            "exported: Mira/Tide Tables/01 Intro.mp3\n"
            "Exported: 2 (0.02KB) in T s\nSkipped: 0\nFailed: 0\n"
            "2 exported, 0 skipped, 0 failed\n");

  struct Refused {
    std::vector<std::string> args;
    const char* error;
  };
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
    args.insert(args.begin() + 1, dir_ / "refused");
    run = Export(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_FALSE(dir_.Exists("refused"));
  }
}

}  // namespace
