// Exports with folder and name patterns, onto file systems with Windows'
// naming rules, and the dates exported files take.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "core/domain/option_data.h"
#include "core/export/export_engine.h"
#include "demo_writers.h"
#include "device_fixture.h"
#include "quiet_exchange.h"

namespace {

using device_test::TempFolder;

disk_names::NameRules WindowsRules(const std::string&) { return disk_names::NameRules::kWindows; }
disk_names::NameRules PosixRules(const std::string&) { return disk_names::NameRules::kPosix; }

ExportItemInfo Song(const char* path, const char* title, const char* artist, const char* album,
                    uint32_t track, const char* catalog = "") {
  ExportItemInfo item;
  item.path = path;
  item.catalog = wxString::FromUTF8(catalog);
  item.title = wxString::FromUTF8(title);
  item.fields.artist = wxString::FromUTF8(artist);
  item.fields.album = wxString::FromUTF8(album);
  item.fields.track = track;
  return item;
}

class ExportPatternsTest : public testing::Test {
 protected:
  ExportPatternsTest() : device_(phone_.path()) {
    settings_.progress_interval = std::chrono::milliseconds(0);
    settings_.copy_rule = kCopyRuleRename;
    settings_.name_rules = PosixRules;
  }

  void DeviceFile(const std::string& path) { phone_.Write(path, "content of " + path); }

  std::string Folder() const { return out_ / "Export"; }

  ExportSummary Export(int32_t type, const std::vector<ExportItemInfo>& items) {
    ExportCatalogInfo request;
    request.type = type;
    request.folder = wxString::FromUTF8(Folder());
    request.items = items;
    ExportEngine engine(device_.get(), exchange_, settings_);
    return engine.Run(request);
  }

  // Every entry below the export folder, sorted; links are not followed.
  std::vector<std::string> Tree(const std::string& relative = "Export",
                                const std::string& prefix = "") const {
    std::vector<std::string> entries;
    for (const std::string& name : out_.List(relative)) {
      entries.push_back(prefix + name);
      struct stat st;
      if (lstat((out_ / relative + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        for (const std::string& below : Tree(relative + "/" + name, prefix + name + "/"))
          entries.push_back(below);
      }
    }
    return entries;
  }

  time_t ModifiedAt(const std::string& relative) const {
    struct stat st;
    return stat((out_ / "Export/" + relative).c_str(), &st) == 0 ? st.st_mtime : -1;
  }

  TempFolder phone_, out_;
  device_test::FolderDevice device_;
  QuietExchange exchange_;
  ExportSettings settings_;
};

TEST_F(ExportPatternsTest, MusicGoesIntoArtistAndAlbumFoldersWithTrackNumbers) {
  for (const char* path : {"Music/a.mp3", "Music/b.m4a", "Music/c.mp3", "Music/d.mp3"}) {
    DeviceFile(path);
  }
  settings_.patterns.music_folder = "{artist}/{album}";
  settings_.patterns.music_name = "{track:02} {title}";
  ExportSummary summary =
      Export(kCategoryMusic, {Song("Music/a.mp3", "Intro", "Mira", "Tide Tables", 1),
                              Song("Music/b.m4a", "Harbor", "Mira", "Tide Tables", 12),
                              Song("Music/c.mp3", "Intro", "Mira", "Tide Tables", 1),
                              Song("Music/d.mp3", "Demo", "", "", 0)});
  EXPECT_EQ(summary.exported, 4);
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{
                "Mira", "Mira/Tide Tables", "Mira/Tide Tables/01 Intro (1).mp3",
                "Mira/Tide Tables/01 Intro.mp3", "Mira/Tide Tables/12 Harbor.m4a", "Unknown Artist",
                "Unknown Artist/Unknown Album", "Unknown Artist/Unknown Album/Demo.mp3"}));
  EXPECT_EQ(out_.Read("Export/Mira/Tide Tables/12 Harbor.m4a"), "content of Music/b.m4a");
  // The completion names the last item's own folder.
  EXPECT_EQ(summary.folder, Folder() + "/Unknown Artist/Unknown Album");
}

TEST_F(ExportPatternsTest, PlaylistsBooksAndMemosKeepTheirOwnNames) {
  DeviceFile("Music/a.mp3");
  DeviceFile("Recordings/m.m4a");
  settings_.patterns.music_folder = "{artist}/{album}";
  settings_.patterns.music_name = "{track:02} {title}";
  settings_.patterns.picture_folder = "{year}";
  Export(kCategoryPlaylists, {Song("Music/a.mp3", "Intro", "Mira", "Tide Tables", 1, "Road Trip")});
  Export(kCategoryOnePlaylist, {Song("Music/a.mp3", "Intro", "Mira", "Tide Tables", 1, "Calm")});
  Export(kCategoryVoiceMemos, {Song("Recordings/m.m4a", "Memo", "Mira", "", 2)});
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Calm", "Calm/Calm.m3u8", "Calm/Intro.mp3",
                                              "Memo.m4a", "Road Trip", "Road Trip/Intro.mp3",
                                              "Road Trip/Road Trip.m3u8"}));
}

TEST_F(ExportPatternsTest, PicturesGoIntoFoldersByDate) {
  DeviceFile("DCIM/100APPLE/IMG_0001.JPG");
  DeviceFile("DCIM/100APPLE/IMG_0002.JPG");
  settings_.patterns.picture_folder = "{year}/{month}";
  settings_.patterns.music_name = "{track} {title}";
  ExportItemInfo dated = Song("DCIM/100APPLE/IMG_0001.JPG", "IMG_0001", "", "", 0);
  dated.fields.date = LocalMoment(2023, 7, 4, 12, 0);
  ExportItemInfo undated = Song("DCIM/100APPLE/IMG_0002.JPG", "IMG_0002", "", "", 0);
  Export(kCategoryCameraRoll, {dated, undated});
  EXPECT_EQ(Tree(), (std::vector<std::string>{"2023", "2023/07", "2023/07/IMG_0001.JPG",
                                              "Unknown Year", "Unknown Year/Unknown Month",
                                              "Unknown Year/Unknown Month/IMG_0002.JPG"}));
}

// Values from the device never lead outside the export folder, however the
// pattern uses them.
TEST_F(ExportPatternsTest, HostileFieldValuesStayInsideTheExportFolder) {
  const std::string values[] = {"..",          "../../outside",       "/", "/etc", ".hidden",
                                "\x01\x1b[2J", std::string(300, 'x'), "  "};
  std::vector<ExportItemInfo> items;
  int n = 0;
  for (const std::string& value : values) {
    const std::string path = "Music/" + std::to_string(n++) + ".mp3";
    DeviceFile(path);
    items.push_back(Song(path.c_str(), value.c_str(), value.c_str(), value.c_str(), 0));
  }
  settings_.patterns.music_folder = "{artist}/{album}/{genre}";
  settings_.patterns.music_name = "{album}/{title}";
  ExportSummary summary = Export(kCategoryMusic, items);
  EXPECT_EQ(summary.exported, n);
  EXPECT_EQ(out_.List(""), std::vector<std::string>{"Export"});
  int files = 0;
  for (const std::string& entry : Tree()) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(entry.find("/."), std::string::npos);
    EXPECT_NE(entry[0], '.');
    std::string rest = entry;
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
      EXPECT_GT(slash, 0u);
      EXPECT_LE(slash, 255u);
    }
    EXPECT_LE(rest.size(), 255u);
    for (char c : entry) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    struct stat st;
    if (lstat((Folder() + "/" + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++files;
  }
  EXPECT_EQ(files, n);
}

TEST_F(ExportPatternsTest, AWindowsFileSystemGetsNamesItTakes) {
  for (const char* path : {"Music/a.mp3", "Music/b", "Music/c.mp3", "Books/d.pdf"}) {
    DeviceFile(path);
  }
  const std::vector<ExportItemInfo> items = {Song("Music/a.mp3", "con", "NUL", "Dots...", 0),
                                             Song("Music/b", "Ends with a dot.", "Aux", "x", 0),
                                             Song("Music/c.mp3", "COM1 ", "A", "B", 0)};
  settings_.patterns.music_folder = "{artist}/{album}";
  settings_.name_rules = WindowsRules;
  Export(kCategoryMusic, items);
  Export(kCategoryPlaylists, {Song("Music/a.mp3", "lpt1", "", "", 0, "PRN. ")});
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{
                "A", "A/B", "A/B/COM1_ .mp3", "Aux_", "Aux_/x", "Aux_/x/Ends with a dot", "NUL_",
                "NUL_/Dots", "NUL_/Dots/con_.mp3", "PRN_", "PRN_/PRN_.m3u8", "PRN_/lpt1_.mp3"}));
  // The same on a Linux file system.
  glidepath::RemoveTree(Folder());
  settings_.name_rules = PosixRules;
  settings_.patterns = {};
  Export(kCategoryMusic, items);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"COM1 .mp3", "Ends with a dot.", "con.mp3"}));
}

// Mounts a fresh FAT-family file system at `point`: exFAT through FUSE, else
// FAT through the kernel. "" when neither can be made here; else the command
// that unmounts it and frees the image.
std::string MountStick(const std::string& image, const std::string& point) {
  const std::string exfat = "truncate -s 16M '" + image + "' && mkfs.exfat '" + image +
                            "' >/dev/null 2>&1 && dev=$(losetup -f --show '" + image +
                            "' 2>/dev/null) && { mount.exfat-fuse -o allow_other \"$dev\" '" +
                            point + "' >/dev/null 2>&1 || { losetup -d \"$dev\"; false; }; } && " +
                            "echo \"$dev\"";
  FILE* run = popen(exfat.c_str(), "r");
  char device[64] = {};
  const bool read = run != nullptr && fgets(device, sizeof device, run) != nullptr;
  if (run != nullptr && pclose(run) == 0 && read) {
    std::string loop = device;
    while (!loop.empty() && loop.back() == '\n') loop.pop_back();
    return "umount '" + point + "' && losetup -d " + loop;
  }
  const std::string vfat = "truncate -s 16M '" + image + "' && mkfs.vfat '" + image +
                           "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + point +
                           "' 2>/dev/null";
  return system(vfat.c_str()) == 0 ? "umount '" + point + "'" : std::string();
}

// A real exFAT or FAT file system, where the test may make and mount one: it
// is known for what it is, and names it refuses never reach it.
TEST_F(ExportPatternsTest, ACopyToAFatStickNeverFailsOnAName) {
  const std::string point = out_ / "stick";
  out_.MakeFolder("stick");
  const std::string unmount = MountStick(out_ / "stick.img", point);
  if (unmount.empty()) GTEST_SKIP() << "no FAT-family file system could be mounted here";
  const disk_names::NameRules rules = disk_names::DetectNameRules(point + "/Export/Music");
  for (const char* path : {"Music/a.mp3", "Music/b.mp3", "Music/c"}) DeviceFile(path);
  settings_.name_rules = disk_names::DetectNameRules;
  ExportCatalogInfo request;
  request.type = kCategoryPlaylists;
  request.folder = wxString::FromUTF8(point + "/Export");
  request.items = {Song("Music/a.mp3", "aux", "", "", 0, "Mix."),
                   Song("Music/b.mp3", "What? \"Yes\": <no>*|", "", "", 0, "Mix."),
                   Song("Music/c", "Trailing. ", "", "", 0, "Mix.")};
  ExportEngine engine(device_.get(), exchange_, settings_);
  const ExportSummary summary = engine.Run(request);
  const std::vector<std::string> names = out_.List("stick/Export/Mix");
  EXPECT_EQ(system(unmount.c_str()), 0);
  EXPECT_EQ(rules, disk_names::NameRules::kWindows);
  EXPECT_EQ(summary.exported, 3);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Mix.m3u8", "Trailing", "What_ _Yes__ _no___.mp3",
                                             "aux_.mp3"}));
}

TEST_F(ExportPatternsTest, ExportedFilesTakeTheItemsDate) {
  DeviceFile("Music/a.mp3");
  DeviceFile("Music/b.mp3");
  ASSERT_TRUE(demo::WriteBookFolder(phone_ / "Books/guide.epub", "Guide", "Ada"));
  ExportItemInfo dated = Song("Music/a.mp3", "Dated", "", "", 0);
  dated.fields.date = 1600000000;
  ExportItemInfo undated = Song("Music/b.mp3", "Undated", "", "", 0);
  ExportItemInfo book = Song("Books/guide.epub", "Guide", "", "", 0);
  book.fields.date = 1500000000;
  const time_t before = time(nullptr);
  Export(kCategoryMusic, {dated, undated});
  Export(kCategoryBooks, {book});
  EXPECT_EQ(ModifiedAt("Dated.mp3"), 1600000000);
  EXPECT_GE(ModifiedAt("Undated.mp3"), before - 1);
  EXPECT_EQ(ModifiedAt("_/Guide.epub"), 1500000000);
  // Replacing and renaming give the new copy the date too.
  dated.fields.date = 1400000000;
  settings_.copy_rule = kCopyRuleReplace;
  Export(kCategoryMusic, {dated});
  EXPECT_EQ(ModifiedAt("Dated.mp3"), 1400000000);
  settings_.copy_rule = kCopyRuleRename;
  Export(kCategoryMusic, {dated});
  EXPECT_EQ(ModifiedAt("Dated (1).mp3"), 1400000000);
  // A skipped item leaves the file that is there as it is.
  dated.fields.date = 1300000000;
  settings_.copy_rule = kCopyRuleSkip;
  Export(kCategoryMusic, {dated});
  EXPECT_EQ(ModifiedAt("Dated.mp3"), 1400000000);
}

}  // namespace
