// SPDX-License-Identifier: GPL-3.0-or-later
// Exports with folder and name patterns, onto file systems with Windows'
// naming rules, and the dates exported files take.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "core/domain/option_data.h"
#include "core/export/export_engine.h"
#include "demo_writers.h"
#include "device_fixture.h"
#include "quiet_exchange.h"

namespace {

using device_test::TempFolder;

// The engine takes its naming rules as a function of the destination path. These two ignore the
// path, so a test can apply either set of rules on whatever disk it happens to run on.
disk_names::NameRules WindowsRules(const std::string&) { return disk_names::NameRules::kWindows; }
disk_names::NameRules PosixRules(const std::string&) { return disk_names::NameRules::kPosix; }

// Only the fields given here are filled; date and group keep their defaults, and tests that need
// them set them on the returned item. The extension of the exported file comes from `path`, so
// titles are passed without one.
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

// Each test writes device files into one temporary folder, exports them into another and then
// inspects what arrived. Exports go to "Export" inside the second folder rather than to the folder
// itself, so anything written outside the destination shows up beside it.
class ExportPatternsTest : public testing::Test {
 protected:
  // Posix rules are set here so that the expected names do not depend on the disk the tests run
  // on. Rename lets repeated exports into one folder go on without a question; tests of other
  // rules change `copy_rule` first.
  ExportPatternsTest() : device_(phone_.path()) {
    settings_.progress_interval = std::chrono::milliseconds(0);
    settings_.copy_rule = kCopyRuleRename;
    settings_.name_rules = PosixRules;
  }

  // The content holds the source path, so reading an exported file tells which device file it came
  // from, even after it was renamed or numbered.
  void DeviceFile(const std::string& path) { phone_.Write(path, "content of " + path); }

  std::string Folder() const { return out_ / "Export"; }

  // Each call builds a new engine, so one export can influence the next only through the files on
  // disk, `settings_` and `exchange_`. The request's `groups` stay empty; a test that needs them
  // has to build its own request.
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
      // With stat instead of lstat, a link to a folder would be entered, and a link to a parent
      // would make this recursion run on.
      if (lstat((out_ / relative + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // The entries of a folder follow it directly, and the folder itself is listed too, so the
        // expected trees name "Mira" before "Mira/Tide Tables" and would also show a folder left
        // empty.
        for (const std::string& below : Tree(relative + "/" + name, prefix + name + "/"))
          entries.push_back(below);
      }
    }
    return entries;
  }

  // A missing file gives -1, which fails the date comparisons in the tests instead of passing as a
  // real time.
  time_t ModifiedAt(const std::string& relative) const {
    struct stat st;
    return stat((out_ / "Export/" + relative).c_str(), &st) == 0 ? st.st_mtime : -1;
  }

  // `device_` is built from the path of `phone_`, so `phone_` has to be declared before it:
  // members are initialized in the order of declaration, whatever the constructor lists.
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
  // The "02" pads to two digits: track 1 gives "01 Intro" and track 12 gives "12 Harbor". Track 0
  // counts as no track, and the space after it goes too, leaving "Demo.mp3".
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
  // All these patterns are set so that using one by mistake would show in the tree: the playlist
  // song would become "01 Intro.mp3" below "Mira/Tide Tables", and the memo, which has track 2,
  // would gain a number.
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
  // A name pattern for music must leave pictures alone, so both files below keep their own names
  // and only their folders come from a pattern.
  settings_.patterns.music_name = "{track} {title}";
  ExportItemInfo dated = Song("DCIM/100APPLE/IMG_0001.JPG", "IMG_0001", "", "", 0);
  // The month is padded to two digits, so July gives the folder "07". The second picture has no
  // date and goes to the folders for an unknown year and month.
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
  // Each value serves as title, artist and album at once, so it passes through folder and name
  // patterns alike. They try climbing out, an absolute path, a hidden name, control characters, a
  // name over the length limit and a blank one.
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
  // This pattern contains a slash itself, so the loop below checks every part of each path at
  // whatever depth it lies, instead of comparing with a fixed tree.
  settings_.patterns.music_name = "{album}/{title}";
  ExportSummary summary = Export(kCategoryMusic, items);
  EXPECT_EQ(summary.exported, n);
  // Had "../../outside" or "/etc" been followed from one of the pattern's folders, an extra entry
  // could stand beside "Export" here.
  EXPECT_EQ(out_.List(""), std::vector<std::string>{"Export"});
  int files = 0;
  for (const std::string& entry : Tree()) {
    SCOPED_TRACE(entry);
    // This finds a leading dot in every part of the path except the first, which the next check
    // covers. Together they rule out hidden names as well as "." and "..".
    EXPECT_EQ(entry.find("/."), std::string::npos);
    EXPECT_NE(entry[0], '.');
    std::string rest = entry;
    // Each round removes one folder from the front, so `slash` is the length of that folder's name
    // in bytes: zero would mean an empty part, and 255 is the usual limit for one name. What
    // remains after the loop is the last part.
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
      EXPECT_GT(slash, 0u);
      EXPECT_LE(slash, 255u);
    }
    EXPECT_LE(rest.size(), 255u);
    // Plain char may be signed, and the bytes of non-ASCII characters would then be negative and
    // fail the comparison without the cast.
    for (char c : entry) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    struct stat st;
    // Tree also lists folders, so only regular files are counted. The count must equal the number
    // of items, which shows that none was dropped or written over another.
    if (lstat((Folder() + "/" + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++files;
  }
  EXPECT_EQ(files, n);
}

TEST_F(ExportPatternsTest, AWindowsFileSystemGetsNamesItTakes) {
  for (const char* path : {"Music/a.mp3", "Music/b", "Music/c.mp3", "Books/d.pdf"}) {
    DeviceFile(path);
  }
  // Reserved device names get an underscore at the end of the stem, in front of the extension:
  // "con" gives "con_.mp3". "COM1 " gives "COM1_ .mp3", because the space after the reserved word
  // does not make it a different name to Windows. Dots at the end are dropped, so "Dots..."
  // becomes "Dots".
  const std::vector<ExportItemInfo> items = {Song("Music/a.mp3", "con", "NUL", "Dots...", 0),
                                             Song("Music/b", "Ends with a dot.", "Aux", "x", 0),
                                             Song("Music/c.mp3", "COM1 ", "A", "B", 0)};
  settings_.patterns.music_folder = "{artist}/{album}";
  settings_.name_rules = WindowsRules;
  Export(kCategoryMusic, items);
  // The playlist name goes through the same rules: "PRN. " loses its dot and space and gains an
  // underscore, and the folder and the playlist file share the result.
  Export(kCategoryPlaylists, {Song("Music/a.mp3", "lpt1", "", "", 0, "PRN. ")});
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{
                "A", "A/B", "A/B/COM1_ .mp3", "Aux_", "Aux_/x", "Aux_/x/Ends with a dot", "NUL_",
                "NUL_/Dots", "NUL_/Dots/con_.mp3", "PRN_", "PRN_/PRN_.m3u8", "PRN_/lpt1_.mp3"}));
  // The same on a Linux file system.
  glidepath::RemoveTree(Folder());
  settings_.name_rules = PosixRules;
  // Without patterns the songs land directly in the export folder, so the tree shows the plain
  // names, with "con" and the final dot left as they are.
  settings_.patterns = {};
  Export(kCategoryMusic, items);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"COM1 .mp3", "Ends with a dot.", "con.mp3"}));
}

// Mounts a fresh FAT-family file system at `point`: exFAT through FUSE, else
// FAT through the kernel. "" when neither can be made here; else the command
// that unmounts it and frees the image.
std::string MountStick(const std::string& image, const std::string& point) {
  // The steps are chained with && so that the loop device is printed only once the mount has
  // succeeded. If the mount fails, the device is detached again and the chain ends with an error,
  // which leads to the FAT attempt below.
  const std::string exfat = "truncate -s 16M '" + image + "' && mkfs.exfat '" + image +
                            "' >/dev/null 2>&1 && dev=$(losetup -f --show '" + image +
                            "' 2>/dev/null) && { mount.exfat-fuse -o allow_other \"$dev\" '" +
                            point + "' >/dev/null 2>&1 || { losetup -d \"$dev\"; false; }; } && " +
                            "echo \"$dev\"";
  FILE* run = popen(exfat.c_str(), "r");
  char device[64] = {};
  const bool read = run != nullptr && fgets(device, sizeof device, run) != nullptr;
  // pclose stands before `read` in the condition so that the shell is waited for even when it
  // printed nothing. Its exit status is needed as well as the output.
  if (run != nullptr && pclose(run) == 0 && read) {
    // fgets keeps the line break, which would otherwise end up in the command returned below.
    std::string loop = device;
    while (!loop.empty() && loop.back() == '\n') loop.pop_back();
    // The order matters: the loop device is in use until the file system on it is unmounted.
    return "umount '" + point + "' && losetup -d " + loop;
  }
  // The same image file is formatted anew. Here mount sets up the loop device itself, so
  // unmounting also releases it and the returned command needs no losetup.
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
  // The rules are asked for while neither "Export" nor "Music" exists yet, so they have to be
  // found from the part of the path that does exist, the mount point.
  const disk_names::NameRules rules = disk_names::DetectNameRules(point + "/Export/Music");
  for (const char* path : {"Music/a.mp3", "Music/b.mp3", "Music/c"}) DeviceFile(path);
  settings_.name_rules = disk_names::DetectNameRules;
  ExportCatalogInfo request;
  request.type = kCategoryPlaylists;
  request.folder = wxString::FromUTF8(point + "/Export");
  // In the second title each forbidden character becomes one underscore and the spaces stay, which
  // gives "What_ _Yes__ _no___.mp3". The third file has no extension, so its final dot and space
  // are at the end of the whole name and are dropped.
  request.items = {Song("Music/a.mp3", "aux", "", "", 0, "Mix."),
                   Song("Music/b.mp3", "What? \"Yes\": <no>*|", "", "", 0, "Mix."),
                   Song("Music/c", "Trailing. ", "", "", 0, "Mix.")};
  ExportEngine engine(device_.get(), exchange_, settings_);
  const ExportSummary summary = engine.Run(request);
  // The listing is taken while the stick is mounted; afterwards the folder at this path no longer
  // shows its files.
  const std::vector<std::string> names = out_.List("stick/Export/Mix");
  EXPECT_EQ(system(unmount.c_str()), 0);
  EXPECT_EQ(rules, disk_names::NameRules::kWindows);
  EXPECT_EQ(summary.exported, 3);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Mix.m3u8", "Trailing", "What_ _Yes__ _no___.mp3",
                                             "aux_.mp3"}));
}

// On a real exFAT (or FAT) stick: names that differ only in case are kept
// apart, and the files keep the items' dates.
TEST_F(ExportPatternsTest, AFatStickKeepsSameLetterNamesApartAndTheDates) {
  const std::string point = out_ / "stick";
  out_.MakeFolder("stick");
  const std::string unmount = MountStick(out_ / "stick.img", point);
  if (unmount.empty()) GTEST_SKIP() << "no FAT-family file system could be mounted here";
  for (const char* path : {"Music/a.mp3", "Music/b.mp3"}) DeviceFile(path);
  settings_.name_rules = disk_names::DetectNameRules;
  ExportItemInfo hello = Song("Music/a.mp3", "Hello", "", "", 0);
  ExportItemInfo shout = Song("Music/b.mp3", "HELLO", "", "", 0);
  hello.fields.date = 1600000001;  // odd: FAT keeps even seconds
  shout.fields.date = 1500000000;
  ExportCatalogInfo request;
  request.type = kCategoryMusic;
  request.folder = wxString::FromUTF8(point + "/Export");
  request.items = {hello, shout};
  // Hello comes first and keeps its plain name. HELLO would be the same file on this disk, so it
  // is numbered although the spelling differs.
  const ExportSummary summary = ExportEngine(device_.get(), exchange_, settings_).Run(request);
  const std::vector<std::string> names = out_.List("stick/Export");
  // Zeroed so that a failed stat leaves a time of 0, which fails the date checks below instead of
  // comparing an undefined value.
  struct stat first = {}, second = {};
  stat((point + "/Export/Hello.mp3").c_str(), &first);
  stat((point + "/Export/HELLO (1).mp3").c_str(), &second);
  const std::string hello_content = out_.Read("stick/Export/Hello.mp3");
  EXPECT_EQ(system(unmount.c_str()), 0);
  EXPECT_EQ(summary.exported, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"HELLO (1).mp3", "Hello.mp3"}));
  EXPECT_EQ(hello_content, "content of Music/a.mp3");
  // FAT stores even seconds, so the odd date may come back one second off. The other date is even
  // and has to match exactly.
  EXPECT_LE(std::abs(first.st_mtime - 1600000001), 1);
  EXPECT_EQ(second.st_mtime, 1500000000);
  EXPECT_EQ(summary.report.dates_not_kept, 0);
}

// Same-named items of one export are all kept: the k-th of a name in a
// folder is numbered " (k-1)" without a question, and only a file that was
// there before the export meets the clash rule.
TEST_F(ExportPatternsTest, SameNamedItemsAreAllKept) {
  for (const char* path : {"Music/1.mp3", "Music/2.mp3", "Music/3.mp3", "Music/4.mp3"}) {
    DeviceFile(path);
  }
  // One export and what it must leave behind. `before` names files placed in the export folder
  // first, with a content that no device file has, and `tree` is the whole folder afterwards,
  // including those files.
  struct Case {
    const char* what;
    int32_t type;
    std::vector<ExportItemInfo> items;
    disk_names::NameRules (*rules)(const std::string&);
    const char* name_pattern;
    int32_t rule;
    std::vector<std::string> before;  // files there before the export
    std::vector<std::string> tree;
    int exported;
    int skipped;
  };
  // Same title and track but different albums, so neither the title nor the pattern "{track:02}
  // Song" tells them apart: all three come to "01 Song".
  const std::vector<ExportItemInfo> intros = {Song("Music/1.mp3", "Intro", "", "A", 1),
                                              Song("Music/2.mp3", "Intro", "", "B", 1),
                                              Song("Music/3.mp3", "Intro", "", "C", 1)};
  // The playlist case has to stay the sixth entry, since the check after the loop picks it as
  // `cases[5]`.
  const Case cases[] = {
      {"three titles",
       kCategoryMusic,
       intros,
       PosixRules,
       "",
       kCopyRuleAsk,
       {},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro.mp3"},
       3,
       0},
      {"a fixed name pattern",
       kCategoryMusic,
       intros,
       PosixRules,
       "{track:02} Song",
       kCopyRuleAsk,
       {},
       {"01 Song (1).mp3", "01 Song (2).mp3", "01 Song.mp3"},
       3,
       0},
      {"a title that looks numbered keeps its name",
       kCategoryMusic,
       {Song("Music/1.mp3", "Intro", "", "", 0), Song("Music/2.mp3", "Intro", "", "", 0),
        Song("Music/3.mp3", "Intro (1)", "", "", 0)},
       PosixRules,
       "",
       kCopyRuleAsk,
       {},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro.mp3"},
       3,
       0},
      {"case only, on a disk that ignores case",
       kCategoryMusic,
       {Song("Music/1.mp3", "Hello", "", "", 0), Song("Music/2.mp3", "HELLO", "", "", 0)},
       WindowsRules,
       "",
       kCopyRuleAsk,
       {},
       {"HELLO (1).mp3", "Hello.mp3"},
       2,
       0},
      {"case only, on a disk that tells case",
       kCategoryMusic,
       {Song("Music/1.mp3", "Hello", "", "", 0), Song("Music/2.mp3", "HELLO", "", "", 0)},
       PosixRules,
       "",
       kCopyRuleAsk,
       {},
       {"HELLO.mp3", "Hello.mp3"},
       2,
       0},
      {"a playlist of them, one song listed twice",
       kCategoryOnePlaylist,
       {Song("Music/1.mp3", "Intro", "", "", 0, "Mix"),
        Song("Music/2.mp3", "Intro", "", "", 0, "Mix"),
        Song("Music/1.mp3", "Intro", "", "", 0, "Mix"),
        Song("Music/3.mp3", "Intro", "", "", 0, "Mix")},
       PosixRules,
       "",
       kCopyRuleAsk,
       {},
       {"Mix", "Mix/Intro (1).mp3", "Mix/Intro (2).mp3", "Mix/Intro.mp3", "Mix/Mix.m3u8"},
       3,
       0},
      // The files of an earlier export were there before: the rule settles
      // each, and Rename passes the numbers this export gives.
      {"again, skip",
       kCategoryMusic,
       intros,
       PosixRules,
       "",
       kCopyRuleSkip,
       {"Intro.mp3", "Intro (1).mp3", "Intro (2).mp3"},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro.mp3"},
       0,
       3},
      {"again, rename",
       kCategoryMusic,
       intros,
       PosixRules,
       "",
       kCopyRuleRename,
       {"Intro.mp3", "Intro (1).mp3", "Intro (2).mp3"},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro (3).mp3", "Intro (4).mp3", "Intro (5).mp3",
        "Intro.mp3"},
       3,
       0},
      {"one there before, rename",
       kCategoryMusic,
       intros,
       PosixRules,
       "",
       kCopyRuleRename,
       {"Intro.mp3"},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro (3).mp3", "Intro.mp3"},
       3,
       0},
      {"one there before, replace",
       kCategoryMusic,
       intros,
       PosixRules,
       "",
       kCopyRuleReplace,
       {"Intro.mp3"},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro.mp3"},
       3,
       0},
      {"one there before, ask and skip",
       kCategoryMusic,
       intros,
       PosixRules,
       "",
       kCopyRuleAsk,
       {"Intro.mp3"},
       {"Intro (1).mp3", "Intro (2).mp3", "Intro.mp3"},
       2,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one export folder, so whatever the last one left there would count as files that
    // were there before.
    glidepath::RemoveTree(Folder());
    for (const std::string& name : c.before) out_.Write("Export/" + name, "there before");
    // A new exchange drops the questions and outcomes of the previous case, which the checks below
    // would otherwise count again.
    exchange_ = QuietExchange();
    settings_.name_rules = c.rules;
    settings_.copy_rule = c.rule;
    settings_.patterns.music_name = wxString::FromUTF8(c.name_pattern);
    const ExportSummary summary = Export(c.type, c.items);
    EXPECT_EQ(Tree(), c.tree);
    EXPECT_EQ(summary.exported, c.exported);
    EXPECT_EQ(summary.skipped, c.skipped);
    EXPECT_EQ(summary.failed, 0);
    // One question at most: about the file that was there.
    EXPECT_EQ(exchange_.questions, c.rule == kCopyRuleAsk ? static_cast<int>(c.before.size()) : 0);
    // Every item's own content, in a file of its own.
    std::set<std::string> contents;
    for (const ExportOutcome& outcome : exchange_.outcomes) {
      if (outcome.kind != ExportOutcome::kExported) continue;
      // The destination is an absolute path while Read takes one relative to `out_`, so the
      // folder's path and the slash after it are cut off.
      contents.insert(out_.Read(outcome.destination.substr(out_.path().size() + 1)));
    }
    // Every device file has a different content, so the set is as large as the number of exported
    // items only if none of them was overwritten by a later one. In the playlist case, four
    // entries come to three files.
    EXPECT_EQ(static_cast<int>(contents.size()), c.exported);
  }
  // The playlist lists every entry, the song listed twice leading to one file.
  settings_ = ExportSettings();
  // Assigning new settings also discards what the fixture's constructor chose, so the interval and
  // the naming rules have to be set again.
  settings_.progress_interval = std::chrono::milliseconds(0);
  settings_.name_rules = PosixRules;
  glidepath::RemoveTree(Folder());
  Export(kCategoryOnePlaylist, cases[5].items);
  EXPECT_EQ(out_.Read("Export/Mix/Mix.m3u8"),
            "#EXTM3U\n#EXTINF:-1,Intro\nIntro.mp3\n#EXTINF:-1,Intro\nIntro (1).mp3\n"
            "#EXTINF:-1,Intro\nIntro.mp3\n#EXTINF:-1,Intro\nIntro (2).mp3\n");
}

// Playlists and collections of one name each get a folder and a playlist
// file of their own, numbered in the device's order, whichever are exported.
TEST_F(ExportPatternsTest, SameNamedPlaylistsGetTheirOwnFolders) {
  for (const char* path : {"Music/1.mp3", "Music/2.mp3", "Music/3.mp3"}) DeviceFile(path);
  // `group` is the position of the item's playlist in `groups` below. It tells playlists apart
  // whose names come to the same folder name.
  auto in = [](const char* path, const char* playlist, int32_t group) {
    ExportItemInfo item = Song(path, "Song", "", "", 0, playlist);
    item.group = group;
    return item;
  };
  // The second "Road Trip " differs from the first only by a space at the end, which folder names
  // lose, and "road trip" only by case.
  const std::vector<wxString> groups = {"Road Trip", "Gym", "Road Trip ", "road trip"};
  // Every run passes the full list of playlists, even when it exports items of just one, because
  // the folder numbers are worked out from that list.
  auto run = [&](int32_t type, std::vector<ExportItemInfo> items) {
    ExportCatalogInfo request;
    request.type = type;
    request.folder = wxString::FromUTF8(Folder());
    request.items = std::move(items);
    request.groups = groups;
    return ExportEngine(device_.get(), exchange_, settings_).Run(request);
  };
  // Case counts under the Posix rules set by the fixture, so "road trip" keeps its name here and
  // only the third playlist is numbered.
  run(kCategoryPlaylists, {in("Music/1.mp3", "Road Trip", 0), in("Music/2.mp3", "Gym", 1),
                           in("Music/2.mp3", "Road Trip ", 2), in("Music/3.mp3", "road trip", 3)});
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Gym", "Gym/Gym.m3u8", "Gym/Song.mp3", "Road Trip",
                                              "Road Trip/Road Trip.m3u8", "Road Trip/Song.mp3",
                                              "Road Trip (1)", "Road Trip (1)/Road Trip (1).m3u8",
                                              "Road Trip (1)/Song.mp3", "road trip",
                                              "road trip/Song.mp3", "road trip/road trip.m3u8"}));
  EXPECT_EQ(out_.Read("Export/Road Trip (1)/Song.mp3"), "content of Music/2.mp3");

  // The second alone goes to its own folder; on a disk that ignores case
  // the fourth is one more of the name.
  glidepath::RemoveTree(Folder());
  // The folder is "Road Trip (1)" although no "Road Trip" exists on disk now: the number comes
  // from the place in `groups`, not from the files present. With case ignored, the fourth playlist
  // is the third of that name and gets " (2)".
  run(kCategoryOnePlaylist, {in("Music/2.mp3", "Road Trip ", 2)});
  settings_.name_rules = WindowsRules;
  run(kCategoryOnePlaylist, {in("Music/3.mp3", "road trip", 3)});
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{
                "Road Trip (1)", "Road Trip (1)/Road Trip (1).m3u8", "Road Trip (1)/Song.mp3",
                "road trip (2)", "road trip (2)/Song.mp3", "road trip (2)/road trip (2).m3u8"}));
}

// A disk may ignore a change of the modification time alone (exfat-fuse
// does, and says it succeeded) or every change of times: both times are set,
// read back, and a disk that keeps none is said once in the report.
TEST_F(ExportPatternsTest, DatesStickOrTheReportSaysSo) {
  // `set_times` takes the place of the call that sets a file's times, which lets an ordinary disk
  // behave like one that loses them. `kept` says whether the dates are expected to survive.
  struct Disk {
    const char* what;
    int (*set_times)(int, const char*, const struct timespec[2]);
    disk_names::NameRules (*rules)(const std::string&);
    bool kept;
  };
  const Disk disks[] = {
      {"ignores a lone modification time",
       [](int fd, const char* path, const struct timespec times[2]) {
         // Reports success without changing anything when the access time is to be left alone, so
         // the date is kept only if both times are passed.
         if (times[0].tv_nsec == UTIME_OMIT) return 0;
         return SetFileTimes(fd, path, times);
       },
       PosixRules, true},
      {"keeps even seconds",
       [](int fd, const char* path, const struct timespec times[2]) {
         // Clearing the lowest bit rounds down to an even second: 1600000001 becomes 1600000000.
         // That second of difference must still count as a kept date.
         struct timespec even[2] = {times[0], {times[1].tv_sec & ~time_t{1}, 0}};
         return SetFileTimes(fd, path, even);
       },
       WindowsRules, true},
      {"keeps no date", [](int, const char*, const struct timespec[2]) { return 0; }, PosixRules,
       false},
  };
  DeviceFile("Music/a.mp3");
  DeviceFile("Music/b.mp3");
  ExportItemInfo first = Song("Music/a.mp3", "First", "", "", 0);
  first.fields.date = 1600000001;
  ExportItemInfo second = Song("Music/b.mp3", "Second", "", "", 0);
  second.fields.date = 1500000000;
  for (const Disk& disk : disks) {
    SCOPED_TRACE(disk.what);
    glidepath::RemoveTree(Folder());
    settings_.set_times = disk.set_times;
    settings_.name_rules = disk.rules;
    const ExportSummary summary = Export(kCategoryMusic, {first, second});
    EXPECT_EQ(summary.exported, 2);
    // The report counts files, so a disk that keeps no date gives 2 here, while the sentence
    // checked below stands for all of them.
    EXPECT_EQ(summary.report.dates_not_kept, disk.kept ? 0 : 2);
    EXPECT_EQ(ExportReportCounts(summary.exported, summary.report)
                  .Contains("; dates could not be kept on this disk\n"),
              !disk.kept);
    if (disk.kept) {
      EXPECT_LE(std::abs(ModifiedAt("First.mp3") - 1600000001), 1);
    }
  }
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
  // Taken before the exports, so that an item without a date can be recognized by a file time from
  // the export itself. The check allows one second because file times can come from a coarser
  // clock than time().
  const time_t before = time(nullptr);
  Export(kCategoryMusic, {dated, undated});
  Export(kCategoryBooks, {book});
  EXPECT_EQ(ModifiedAt("Dated.mp3"), 1600000000);
  EXPECT_GE(ModifiedAt("Undated.mp3"), before - 1);
  // The book has no catalog name, and books are grouped into sub-folders, so a blank one becomes
  // "_".
  EXPECT_EQ(ModifiedAt("_/Guide.epub"), 1500000000);
  // Replacing and renaming give the new copy the date too.
  dated.fields.date = 1400000000;
  // Each export from here on uses a date of its own, so a time left over from an earlier copy
  // cannot pass for the new one.
  settings_.copy_rule = kCopyRuleReplace;
  Export(kCategoryMusic, {dated});
  EXPECT_EQ(ModifiedAt("Dated.mp3"), 1400000000);
  settings_.copy_rule = kCopyRuleRename;
  // "Dated.mp3" is still there from the replacement, so this copy becomes "Dated (1).mp3" and the
  // first file is not touched.
  Export(kCategoryMusic, {dated});
  EXPECT_EQ(ModifiedAt("Dated (1).mp3"), 1400000000);
  // A skipped item leaves the file that is there as it is.
  dated.fields.date = 1300000000;
  settings_.copy_rule = kCopyRuleSkip;
  Export(kCategoryMusic, {dated});
  // The date of the replaced copy must remain; 1300000000 here would mean that the skipped item
  // had still changed the file's time.
  EXPECT_EQ(ModifiedAt("Dated.mp3"), 1400000000);
}

}  // namespace
