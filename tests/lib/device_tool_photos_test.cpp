// SPDX-License-Identifier: GPL-3.0-or-later
// glidepath-device on a camera roll of today: what a whole export leaves out
// and says, Live Photos, hidden photos on request, and one album by name or
// by its place among albums of the same name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "demo_writers.h"
#include "device_fixture.h"

namespace {

using device_test::TempFolder;
using device_test::ToolRun;
using Strings = std::vector<std::string>;

// Runs the glidepath-device program on a made-up phone and checks its exit status, its messages
// and the files it leaves. SetUp writes the pictures and a photo library with five assets and
// three albums into dir_, which is new for each test. Export then runs the tool on that phone, and
// the tests read the output folder through dir_ and the text through Says.
class PhotoToolTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeFolder("home");
    // The tool inherits this environment, so whatever it looks up under HOME comes from the test's
    // folder and not from the user's.
    setenv("HOME", (dir_ / "home").c_str(), 1);
    const char* folder = "phone/DCIM/100APPLE/";
    // IMG_0004 is missing on purpose: the library lists it, but no file is there. IMG_0001 has two
    // files, a still and its video.
    for (const char* file :
         {"IMG_0001.JPG", "IMG_0001.MOV", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0005.JPG"}) {
      dir_.Write(folder + std::string(file), file);
    }
    std::vector<demo::LibraryAsset> assets(5);
    const char* files[] = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.HEIC",
                           "IMG_0005.JPG"};
    for (size_t i = 0; i < assets.size(); ++i) {
      assets[i].folder = "DCIM/100APPLE";
      assets[i].file = files[i];
      assets[i].taken = 1700000000;
    }
    assets[0].subtype = 2;    // Live
    assets[1].hidden = true;  // IMG_0002
    assets[2].trashed = true;
    assets[3].size = 5000;  // only in iCloud
    assets[4].favorite = true;
    // The album numbers are positions in assets, so the first "Trip" holds IMG_0001, IMG_0002 and
    // IMG_0004. Two albums share that name to make the choice by --index necessary.
    ASSERT_TRUE(demo::WritePhotoLibrary(dir_ / "phone/PhotoData/Photos.sqlite",
                                        demo::PhotoSchema::kIos13, assets,
                                        {{"Trip", {0, 1, 3}}, {"Trip", {4}}, {"Pets", {4}}}));
  }

  ToolRun Export(std::vector<std::string> args) {
    args.insert(args.begin(), {"export", dir_ / "phone"});
    ToolRun run = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, args);
    // The time taken differs from run to run, so " in 0.4 s" becomes " in T s" and the text can be
    // compared.
    run.out = std::regex_replace(run.out, std::regex(" in [0-9.]+ s\n"), " in T s\n");
    return run;
  }

  // The newline pins the end of the line but not its start, so the text may be the tail of a
  // longer line.
  static bool Says(const ToolRun& run, const std::string& line) {
    return run.out.find(line + "\n") != std::string::npos;
  }

  TempFolder dir_;
};

const char kCloudLine[] =
    "1 photos are only in iCloud: turn off Optimize iPhone Storage or download them on the phone";

// Five assets give three files: IMG_0001 counts twice, IMG_0005 once, and the hidden, deleted and
// iCloud ones are left out. With --hidden and --live-still the count is three again, because
// IMG_0002 comes in and the video goes.
TEST_F(PhotoToolTest, AWholeExportSaysWhatItLeftOut) {
  ToolRun run = Export({"cameraroll", dir_ / "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The Live Photo's two files under one name.
  EXPECT_EQ(dir_.List("out"), (Strings{"IMG_0001.JPG", "IMG_0001.MOV", "IMG_0005.JPG"}));
  EXPECT_TRUE(Says(run, "1 hidden and 1 recently deleted items were left out")) << run.out;
  EXPECT_TRUE(Says(run, kCloudLine)) << run.out;
  EXPECT_TRUE(Says(run, "3 exported, 0 skipped, 0 failed")) << run.out;

  // A new folder, so that files of the first export cannot appear in this list.
  run = Export({"cameraroll", dir_ / "out2", "--hidden", "--live-still"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir_.List("out2"), (Strings{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0005.JPG"}));
  EXPECT_TRUE(Says(run, "1 recently deleted items were left out")) << run.out;
}

TEST_F(PhotoToolTest, OneAlbumIntoItsFolder) {
  // Status 1 means the album could not be settled, 2 that the options do not fit together. The
  // folder takes the album's own spelling, so "trip" still lands in "Trip". The message for the
  // shared name counts 2 items in the first album, because hidden IMG_0002 is not counted while
  // IMG_0004 is.
  const struct {
    const char* name;
    Strings args;
    int status;
    Strings files;  // in out/<folder>
    const char* folder;
    const char* line;  // said on standard output or, failing, on standard error
  } cases[] = {
      {"the first of two",
       {"--album", "Trip", "--index", "1"},
       0,
       {"IMG_0001.JPG", "IMG_0001.MOV"},
       "Trip",
       "1 hidden items were left out"},
      {"the second, any case",
       {"--album", "trip", "--index", "2"},
       0,
       {"IMG_0005.JPG"},
       "Trip",
       "1 exported, 0 skipped, 0 failed"},
      {"favourites",
       {"--album", "Favourites"},
       0,
       {"IMG_0005.JPG"},
       "Favourites",
       "1 exported, 0 skipped, 0 failed"},
      {"a name two share",
       {"--album", "Trip"},
       1,
       {},
       "",
       "glidepath-device: 2 albums are named \"Trip\"; give --index N (from 1) to choose one:\n"
       "  1: \"Trip\" (2 items)\n  2: \"Trip\" (1 item)"},
      {"no such place",
       {"--album", "Pets", "--index", "2"},
       1,
       {},
       "",
       "glidepath-device: 1 album is named \"Pets\"; --index 2 is not one"},
      {"no such album",
       {"--album", "Work"},
       1,
       {},
       "",
       "glidepath-device: no album is named \"Work\""},
      {"index without album",
       {"--index", "1"},
       2,
       {},
       "",
       "glidepath-device: --index goes with --playlist, --collection or --album\n"
       "(glidepath-device --help shows the usage)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Strings args = {"cameraroll", dir_ / "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Export(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Successful runs need only contain the line, while failed ones must print exactly this text
    // on standard error.
    if (c.status == 0) {
      EXPECT_EQ(dir_.List(std::string("out/") + c.folder), c.files);
      EXPECT_TRUE(Says(run, c.line)) << run.out;
      dir_.Write("out/.keep", "");
      // The cases share one output folder. Without this, the second case would still find
      // IMG_0001's files in out/Trip.
      for (const std::string& file : c.files) {
        unlink((dir_ / (std::string("out/") + c.folder + "/" + file)).c_str());
      }
    } else {
      EXPECT_EQ(run.err, std::string(c.line) + "\n");
    }
  }
  // The album exists, so only the category can be what the tool refuses here.
  const ToolRun wrong = Export({"photos", dir_ / "out", "--album", "Trip"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err,
            "glidepath-device: --album goes with the category cameraroll\n"
            "(glidepath-device --help shows the usage)\n");
}

}  // namespace
