// SPDX-License-Identifier: GPL-3.0-or-later
// Device paths are outside input: what is accepted, how it is normalised and
// what never reaches outside the device's folder.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device_fixture.h"
#include "folder_source.h"
#include "path_rules.h"
#include "plist_values.h"

namespace {

using device_test::TempFolder;

// One row of the table below. An empty result doesn't tell a refusal from the device folder
// itself: "" and "." come out empty just as "/etc/passwd" does.
struct PathCase {
  const char* path;
  const char* normalised;  // "" when refused
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would show as the raw bytes of two pointers.
void PrintTo(const PathCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class DevicePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(DevicePathTest, Normalises) {
  EXPECT_EQ(glidepath::NormalizeDevicePath(GetParam().path), GetParam().normalised);
}

// Backslashes count as separators, so "\\etc" is refused as absolute. A ".." part is refused even
// where it would stay inside: "a/../b" gives "", not "b". Only the exact part ".." counts, so
// "..." remains an ordinary name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevicePathTest,
    testing::Values(PathCase{"a/b.mp3", "a/b.mp3"},
                    PathCase{"DCIM\\100APPLE\\IMG_0007.PNG", "DCIM/100APPLE/IMG_0007.PNG"},
                    PathCase{"./a//b/", "a/b"}, PathCase{"a/./b", "a/b"}, PathCase{"...", "..."},
                    PathCase{"", ""}, PathCase{".", ""}, PathCase{"/etc/passwd", ""},
                    PathCase{"\\etc", ""}, PathCase{"..", ""}, PathCase{"a/../b", ""},
                    PathCase{"a/..", ""}, PathCase{"a\\..\\..\\b", ""}));

// The cut is at the last dot, so "a.b.c.jpg" gives "a.b.c" and "jpg"; a leading dot starts no
// extension. Only the extension is lowercased, the stem keeps its case.
TEST(FileNameTest, StemAndExtension) {
  struct Case {
    const char* name;
    const char* stem;
    const char* extension;
  };
  const Case cases[] = {{"IMG_0001.JPG", "IMG_0001", "jpg"},
                        {"a.b.c.jpg", "a.b.c", "jpg"},
                        {".hidden", ".hidden", ""},
                        {"README", "README", ""},
                        {"Book.EPUB", "Book", "epub"}};
  for (const Case& c : cases) {
    EXPECT_EQ(glidepath::StemOf(c.name), c.stem) << c.name;
    EXPECT_EQ(glidepath::LowerExtension(c.name), c.extension) << c.name;
  }
}

// A device folder with links in and out of it, beside a secret it must not reach.
class ConfinementTest : public testing::Test {
 protected:
  // Relative link targets count from the folder holding the link: "up" leads to the device
  // folder's parent, and "DCIM/loop" back to DCIM, so a walk following it would never end. The
  // picture is written first because DCIM must exist before a link can be put in it.
  void SetUp() override {
    outside_.Write("secret.txt", "outside");
    outside_.Write("dir/secret.txt", "outside");
    device_.Write("DCIM/100APPLE/IMG_0001.JPG", "picture");
    ASSERT_EQ(symlink((outside_ / "secret.txt").c_str(), (device_ / "out-file").c_str()), 0);
    ASSERT_EQ(symlink((outside_ / "dir").c_str(), (device_ / "out-dir").c_str()), 0);
    ASSERT_EQ(symlink("DCIM/100APPLE/IMG_0001.JPG", (device_ / "in-file").c_str()), 0);
    ASSERT_EQ(symlink("..", (device_ / "up").c_str()), 0);
    ASSERT_EQ(symlink(".", (device_ / "DCIM/loop").c_str()), 0);
  }

  // The "../" and "up/" cases reach the secret only if both folders share a parent; otherwise
  // those paths would name nothing and a failed open would prove little.
  TempFolder outside_, device_;
};

TEST_F(ConfinementTest, ResolvesOnlyInsideTheDevice) {
  glidepath::FolderSource source(glidepath::RealPath(device_.path()));
  const std::string escape = "../" + glidepath::BaseName(outside_.path()) + "/secret.txt";
  struct Case {
    std::string path;
    bool reachable;
  };
  const Case cases[] = {{"DCIM/100APPLE/IMG_0001.JPG", true},
                        {"in-file", true},
                        {"out-file", false},
                        {"out-dir/secret.txt", false},
                        {"up/" + glidepath::BaseName(outside_.path()) + "/secret.txt", false},
                        {escape, false},
                        {outside_ / "secret.txt", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(source.Open(c.path) != nullptr, c.reachable) << c.path;
  }
  std::vector<glidepath::SourceEntry> entries;
  ASSERT_TRUE(source.List("", &entries));
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  // Links that lead outside are not even listed, nor links to folders.
  EXPECT_EQ(names, (std::vector<std::string>{"DCIM", "in-file"}));
  // The vector still holds the two root entries, so a size of one also shows that List replaces
  // its contents. "loop" must be absent too.
  ASSERT_TRUE(source.List("DCIM", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "100APPLE");
}

TEST_F(ConfinementTest, ExportRefusesPathsThatLeaveTheDevice) {
  TempFolder target;
  device_test::FolderDevice device(device_.path());
  const std::string refused[] = {"out-file", "out-dir/secret.txt", "../secret.txt",
                                 outside_ / "secret.txt"};
  for (const std::string& path : refused) {
    // Both destinations are reused for each refused path, so nothing may be left behind by an
    // earlier one.
    std::string destination = target / "copy";
    EXPECT_NE(device->ExportFile(device.get(), path.c_str(), destination.c_str(), nullptr), 0)
        << path;
    EXPECT_FALSE(target.Exists("copy")) << path;
    EXPECT_NE(device->ExportDirectory(device.get(), path.c_str(), (target / "tree").c_str()), 0);
    EXPECT_FALSE(target.Exists("tree")) << path;
  }
  std::string destination = target / "ok.jpg";
  // The counterpart to the refusals: a link staying inside is followed, and the copy holds the
  // picture's bytes.
  EXPECT_EQ(device->ExportFile(device.get(), "in-file", destination.c_str(), nullptr), 0);
  EXPECT_EQ(target.Read("ok.jpg"), "picture");
}

// A mounted device can show named pipes; opening one for reading waits for a
// writer that never comes, which would stall detection or an export for good.
TEST(SpecialFileTest, PipesAndFoldersAreNotReadAsFiles) {
  TempFolder dir, target;
  dir.Write("iTunes_Control/Music/F00/SONG.mp3", "audio");
  dir.MakeFolder("iTunes_Control/Music/F00/FOLDER.mp3");
  const std::string pipes[] = {"DeviceInfo.plist", "Books/Books.plist",
                               "iTunes_Control/Music/F00/PIPE.mp3", "DCIM/100APPLE/IMG_0001.JPG"};
  for (const std::string& pipe : pipes) {
    // "DeviceInfo.plist" has no slash; without this check substr would return the whole name, and
    // a folder made there would cause mkfifo to fail.
    if (pipe.find('/') != std::string::npos) dir.MakeFolder(pipe.substr(0, pipe.rfind('/')));
    ASSERT_EQ(mkfifo((dir / pipe).c_str(), 0666), 0) << pipe;
  }
  struct Seen {
    std::string name;
    std::vector<std::string> music;
    // Not zero, so it would pass the final check by itself; that check means something only once
    // the read is known to have finished.
    int exported = -1;
  };
  Seen seen;
  // Captures copies and returns its own Seen, so a read still stuck on a pipe after the time limit
  // refers to none of the test's locals.
  std::function<Seen()> read = [folder = dir.path(), copy = target / "IMG_0001.JPG"] {
    device_test::FolderDevice device(folder);
    Seen seen;
    glidepath::PlistHandle info(device->GetInfo(device.get()));
    seen.name = device_test::StringValue(info.get(), "DeviceName");
    glidepath::PlistHandle music(device->GetMusicList(device.get(), 0, 0));
    seen.music = device_test::Column(music.get(), "title");
    seen.exported =
        device->ExportFile(device.get(), "DCIM/100APPLE/IMG_0001.JPG", copy.c_str(), nullptr);
    return seen;
  };
  // Fatal on purpose: after a timeout the checks below would only see default values.
  ASSERT_TRUE(device_test::FinishesWithin(std::chrono::seconds(20), read, &seen))
      << "a read waits on a named pipe";
  // The name falls back to the folder's own, since the pipe standing in for DeviceInfo.plist can't
  // supply one.
  EXPECT_EQ(seen.name, glidepath::BaseName(dir.path()));
  EXPECT_EQ(seen.music, std::vector<std::string>{"SONG"});
  EXPECT_NE(seen.exported, 0);
  // Listing the whole folder also catches a partial copy left under another name.
  EXPECT_TRUE(target.List("").empty());
}

}  // namespace
