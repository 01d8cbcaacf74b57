// SPDX-License-Identifier: GPL-3.0-or-later
// Players in disk mode: found by their layout in any case, read through the
// reader program (libgpod) into catalogues, and listed from their files when
// the reader fails in any way. Players are written with libgpod's own
// database writer, as the demo player is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <glidepath/ipod_reader.h>

#include "afc_mounts.h"
#include "device_fixture.h"
#include "device_list.h"
#include "ipod_layout.h"
#include "ipod_reader_process.h"
#include "ipod_writer.h"
#include "plist_values.h"
#include "usb_simulator.h"

namespace {

using device_test::Column;
using device_test::Items;
using device_test::StringValue;
using device_test::TempFolder;
using device_test::UintValue;
using glidepath::PlistHandle;

// The temporary stream is destroyed at the end of its statement, so the script is written and
// closed before chmod. Linux refuses to execute a file that is still open for writing.
void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

// A missing key or a node of another type counts as false, so tests that expect true also prove
// that the key is there as a boolean.
bool InfoSaysUnreadable(plist_t info) {
  plist_t node = glidepath::DictItem(info, kPodInfoDatabaseUnreadable);
  uint8_t value = 0;
  if (node != nullptr && plist_get_node_type(node) == PLIST_BOOLEAN)
    plist_get_bool_val(node, &value);
  return value != 0;
}

// The reader program and its limits are settings of the whole process, not of a device. They are
// set before each test and put back afterwards, so a script or short limit from one test cannot
// affect the next.
class IpodDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    PodDeviceSetIpodReader(GLIDEPATH_IPOD_READER);
    glidepath::SetIpodReaderLimits(glidepath::ReaderLimits());
  }
  void TearDown() override {
    PodDeviceSetIpodReader("");
    glidepath::SetIpodReaderLimits(glidepath::ReaderLimits());
  }

  // A failed write is recorded but does not stop the test, because a fatal assertion cannot be
  // used in a function that returns a value. The folder is called "player", which is the device
  // name expected later when the database cannot be read.
  std::string WritePlayer(const demo_ipod::PlayerContent& content) {
    std::string error;
    EXPECT_TRUE(demo_ipod::WritePlayer(player_ / "player", content, &error)) << error;
    return player_ / "player";
  }

  // A player opened as detection opens it: with a working folder.
  struct Opened {
    explicit Opened(const std::string& folder, const std::string& work)
        : device(folder, kPodEntryTypeIpod) {
      // Init comes before GetInfo and receives the working folder. Its result is kept rather than
      // checked here, so that each test can assert it.
      init = device->Init(device.get(), work.c_str());
      info.reset(device->GetInfo(device.get()));
    }
    // PodDevice holds function pointers, so the parameter is a pointer to a member that is itself
    // a function pointer. The result is owned by `lists`, and the raw pointer returned stays valid
    // until the Opened is destroyed, even when the vector grows, since only the handles move.
    plist_t Get(plist_t (*PodDevice::*getter)(PodDevice*, uint32_t, uint32_t)) {
      lists.emplace_back((device.get()->*getter)(device.get(), 0, 0));
      return lists.back().get();
    }
    // Declared first and so destroyed last, after the info and the lists that came from it.
    device_test::FolderDevice device;
    int init = -1;
    PlistHandle info;
    std::vector<PlistHandle> lists;
  };

  // Separate folders, so that files left behind by a read show up in work_ without mixing with the
  // player's own.
  TempFolder player_, work_;
};

TEST_F(IpodDeviceTest, TheDemoPlayerIsReadIntoItsCategoriesAndPlaylists) {
  const std::string folder = WritePlayer(demo_ipod::DemoPlayer());
  Opened player(folder, work_.path());
  ASSERT_EQ(player.init, 0);
  EXPECT_EQ(StringValue(player.info.get(), "DeviceName"), "Demo iPod");
  EXPECT_EQ(StringValue(player.info.get(), "Type"), "iPod classic");
  EXPECT_EQ(StringValue(player.info.get(), "SerialNumber"), "8K1234DEMO9");
  EXPECT_EQ(StringValue(player.info.get(), "Version"), "1.1.2");
  EXPECT_GT(UintValue(player.info.get(), "Catacity"), 0u);
  EXPECT_GT(UintValue(player.info.get(), "Video"), 0u);
  EXPECT_FALSE(InfoSaysUnreadable(player.info.get()));

  plist_t music = player.Get(&PodDevice::GetMusicList);
  // By title; the untitled song with an untagged file is named after it.
  EXPECT_EQ(Column(music, "title"),
            (std::vector<std::string>{"Café Naïve", "GPAF", "Harbour Lights", "Second Thoughts",
                                      "Slow Tide", "夜明けの歌"}));
  // Index 3 in title order is "Second Thoughts", the track whose fields are all checked below.
  const plist_t second = Items(music)[3];
  EXPECT_EQ(StringValue(second, "artist"), "The Fennel Trio");
  EXPECT_EQ(StringValue(second, "albumartist"), "Various Artists");
  EXPECT_EQ(StringValue(second, "album"), "Summer Sampler");
  EXPECT_EQ(StringValue(second, "genre"), "Rock");
  EXPECT_EQ(StringValue(second, "composer"), "R. Fennel");
  EXPECT_EQ(StringValue(second, "path"), "iPod_Control/Music/F02/GPAE.mp3");
  EXPECT_EQ(UintValue(second, "track"), 7u);
  EXPECT_EQ(UintValue(second, "disc"), 2u);
  EXPECT_EQ(UintValue(second, "year"), 2007u);
  EXPECT_EQ(UintValue(second, "time"), 2000u);
  // iTunes databases store 20 for each star, so 40 is two stars.
  EXPECT_EQ(UintValue(second, "rating"), 40u);
  EXPECT_EQ(UintValue(second, "playcount"), 21u);
  // The base time plus four days of 86400 seconds, 1215345600 in all.
  EXPECT_EQ(UintValue(second, "added"), 1215000000u + 4 * 86400);
  struct stat st;
  ASSERT_EQ(stat((folder + "/iPod_Control/Music/F02/GPAE.mp3").c_str(), &st), 0);
  // The size is compared with the file on the disk instead of a fixed number, so the demo file may
  // change without breaking the test.
  EXPECT_EQ(UintValue(second, "size"), static_cast<uint64_t>(st.st_size));

  EXPECT_EQ(Column(player.Get(&PodDevice::GetPodcastList), "title"),
            std::vector<std::string>{"Episode 12: Tides"});
  EXPECT_EQ(Column(player.Get(&PodDevice::GetAudiobookList), "title"),
            std::vector<std::string>{"The Lighthouse Keeper"});
  // Music videos go with the movies.
  EXPECT_EQ(Column(player.Get(&PodDevice::GetMovieList), "title"),
            (std::vector<std::string>{"Harbour at Night", "Harbour Lights (video)"}));
  EXPECT_EQ(Column(player.Get(&PodDevice::GetVoiceMemoList), "name"),
            std::vector<std::string>{"Voice memo 2008-08-02"});
  // A category without items gives null, not an empty array.
  EXPECT_EQ(player.Get(&PodDevice::GetTVShowList), nullptr);
  EXPECT_EQ(player.Get(&PodDevice::GetCameraRollList), nullptr);

  // In the database's order, without the master list and the player's own
  // list of podcasts; the smart one with the members the player stored.
  plist_t playlists = player.Get(&PodDevice::GetPlaylistList);
  // The size and the items are read straight from this node, so the test must stop here if it is
  // null or has another count.
  ASSERT_NE(playlists, nullptr);
  ASSERT_EQ(plist_array_get_size(playlists), 3u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < 3; ++i)
    names.push_back(StringValue(plist_array_get_item(playlists, i), "name"));
  EXPECT_EQ(names, (std::vector<std::string>{"Road Trip", "Quiet Evenings", "Top Rated"}));
  // Members keep the order of the playlist: these three are not in title order, unlike the music
  // list above.
  EXPECT_EQ(Column(plist_array_get_item(playlists, 0), "title"),
            (std::vector<std::string>{"Slow Tide", "Second Thoughts", "Harbour Lights"}));
  EXPECT_EQ(Column(plist_array_get_item(playlists, 2), "title"),
            (std::vector<std::string>{"Harbour Lights", "Slow Tide", "夜明けの歌"}));

  // The copies the reader read are gone from the working folder.
  EXPECT_TRUE(work_.List("").empty());
}

// Edited players: another model and a name of its own, tags missing in the
// database or the file, a TV show, a second smart playlist rule.
TEST_F(IpodDeviceTest, EditedPlayersMapAsTheirDatabasesSay) {
  demo_ipod::PlayerContent content;
  content.name = "Zoë’s nano ♪";
  content.model = "MA350";  // a first-generation nano
  content.serial = "";
  demo_ipod::PlayerTrack titled;
  titled.file = "F00/ABCD.mp3";
  // The title exists in the database alone, so it can only come from there. The artist is in
  // neither place.
  titled.file_tags = false;
  titled.title = "Только название";
  titled.length_ms = 1000;
  demo_ipod::PlayerTrack untitled;
  untitled.file = "F01/EFGH.mp3";
  untitled.title = "Tagged in its file";  // written into the file only
  untitled.artist = "File Artist";
  untitled.length_ms = 1000;
  demo_ipod::PlayerTrack show;
  show.file = "F02/IJKL.m4v";
  show.kind = demo_ipod::FileKind::kStandIn;
  show.title = "Pilot";
  // Bit 6 is 0x40, the value libgpod calls ITDB_MEDIATYPE_TVSHOW.
  show.media_type = 1u << 6;  // TV show
  content.tracks = {titled, untitled, show};
  const std::string folder = WritePlayer(content);
  // The database loses the second track's title and artist: the file's own
  // tags stand in for them.
  demo_ipod::PlayerContent stored = content;
  stored.tracks[1].title.clear();
  stored.tracks[1].artist.clear();
  {
    // The player is written twice. The first write put the title and artist into the MP3's tags;
    // this one, without them, goes to a scratch folder, and only its database replaces the first.
    // Clearing the fields before a single write would have left the file untagged as well. The
    // scratch folder is gone when the block ends.
    TempFolder scratch;
    std::string error;
    ASSERT_TRUE(demo_ipod::WritePlayer(scratch / "p", stored, &error)) << error;
    std::ifstream in(scratch / "p/iPod_Control/iTunes/iTunesDB", std::ios::binary);
    std::ofstream(folder + "/iPod_Control/iTunes/iTunesDB", std::ios::binary) << in.rdbuf();
  }

  Opened player(folder, work_.path());
  ASSERT_EQ(player.init, 0);
  EXPECT_EQ(StringValue(player.info.get(), "DeviceName"), "Zoë’s nano ♪");
  EXPECT_EQ(StringValue(player.info.get(), "Type"), "iPod nano");
  EXPECT_EQ(StringValue(player.info.get(), "SerialNumber"), "");
  plist_t music = player.Get(&PodDevice::GetMusicList);
  EXPECT_EQ(Column(music, "title"),
            (std::vector<std::string>{"Tagged in its file", "Только название"}));
  // The artists follow the same order as the titles. The track without an artist anywhere still
  // has its place in the column, as an empty string.
  EXPECT_EQ(Column(music, "artist"), (std::vector<std::string>{"File Artist", ""}));
  EXPECT_EQ(Column(player.Get(&PodDevice::GetTVShowList), "title"),
            std::vector<std::string>{"Pilot"});
  EXPECT_EQ(player.Get(&PodDevice::GetPlaylistList), nullptr);
}

TEST_F(IpodDeviceTest, FoldersInAnotherCaseAreReadAndExportedAsTheDiskSpellsThem) {
  const std::string folder = WritePlayer(demo_ipod::DemoPlayer());
  // The renames go from the innermost folder outwards, because each one spells its parents as they
  // were first written. Renaming iPod_Control first would make the later paths invalid on a
  // case-sensitive disk.
  ASSERT_EQ(rename((folder + "/iPod_Control/Music/F00").c_str(),
                   (folder + "/iPod_Control/Music/f00").c_str()),
            0);
  ASSERT_EQ(
      rename((folder + "/iPod_Control/Music").c_str(), (folder + "/iPod_Control/MUSIC").c_str()),
      0);
  ASSERT_EQ(
      rename((folder + "/iPod_Control/iTunes").c_str(), (folder + "/iPod_Control/ITUNES").c_str()),
      0);
  ASSERT_EQ(rename((folder + "/iPod_Control").c_str(), (folder + "/IPOD_CONTROL").c_str()), 0);
  Opened player(folder, work_.path());
  ASSERT_EQ(player.init, 0);
  EXPECT_FALSE(InfoSaysUnreadable(player.info.get()));
  plist_t music = player.Get(&PodDevice::GetMusicList);
  const std::vector<std::string> paths = Column(music, "path");
  ASSERT_EQ(paths.size(), 6u);
  // Index 2 is "Harbour Lights". The database was not rewritten, so it still holds the old
  // spelling, and each folder name has to be matched against the disk without regard to case.
  EXPECT_EQ(paths[2], "IPOD_CONTROL/MUSIC/f00/GPAA.mp3");
  TempFolder out;
  // A listed path must be usable for an export exactly as given, which on a case-sensitive disk
  // requires the real spelling.
  EXPECT_EQ(player.device->ExportFile(player.device.get(), paths[2].c_str(),
                                      (out / "a.mp3").c_str(), nullptr),
            kPodExportOk);
}

TEST_F(IpodDeviceTest, DetectionReadingAndCopyingLeaveThePlayerAsItWas) {
  const std::string folder = WritePlayer(demo_ipod::DemoPlayer());
  // Taken before detection and compared at the very end, so one comparison covers detection,
  // reading and all the exports.
  const auto before = device_test::TreeSnapshot(folder);
  {
    PodDeviceService* service = CreatePodDeviceService();
    PodDeviceServiceAddFolder(service, folder.c_str());
    PlistHandle list(service->GetDeviceList(service));
    ASSERT_EQ(plist_array_get_size(list.get()), 1u);
    EXPECT_EQ(StringValue(plist_array_get_item(list.get(), 0), "type"), kPodEntryTypeIpod);
    FreePodDeviceService(service);
  }
  Opened player(folder, work_.path());
  TempFolder out;
  int copied = 0;
  for (auto getter :
       {&PodDevice::GetMusicList, &PodDevice::GetMovieList, &PodDevice::GetPodcastList,
        &PodDevice::GetAudiobookList, &PodDevice::GetVoiceMemoList}) {
    // The running number names each exported file, so tracks from different categories cannot
    // overwrite one another.
    for (const std::string& path : Column(player.Get(getter), "path")) {
      EXPECT_EQ(player.device->ExportFile(player.device.get(), path.c_str(),
                                          (out / std::to_string(copied++)).c_str(), nullptr),
                kPodExportOk)
          << path;
    }
  }
  // Six songs, two videos, one podcast, one audiobook and one voice memo. The count also fails the
  // test if the lists come back empty, when the loop would otherwise check nothing.
  EXPECT_EQ(copied, 11);
  EXPECT_EQ(device_test::TreeSnapshot(folder), before);
}

// A reader that crashes, hangs, answers garbage or too much, fails or is
// missing costs the titles, never the read: the music is listed from the
// files' own tags, and the device says its database could not be read.
TEST_F(IpodDeviceTest, AFailingReaderLeavesTheMusicListedFromItsFiles) {
  const std::string folder = WritePlayer(demo_ipod::DemoPlayer());
  TempFolder scripts;
  // "hang" and "too-large" use exec so that the program takes the place of the shell: killing the
  // reader's process then ends it, and no child is left holding the output open. "wrong-shape" is
  // a valid property list with nothing in it, so parsing alone does not reveal the failure.
  // "missing" has no body, so no file is written and the path leads nowhere.
  const struct {
    const char* name;
    const char* body;
  } readers[] = {
      {"crash", "kill -SEGV $$"},
      {"hang", "exec /bin/sleep 60"},
      {"garbage", "echo 'not a property list'"},
      {"wrong-shape", "echo '<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>'"},
      {"too-large", "exec /usr/bin/head -c 3000000 /dev/zero"},
      {"fails", "exit 3"},
      {"missing", nullptr},
  };
  glidepath::ReaderLimits limits;
  // Half a second against the script's 60 makes the time limit the thing that ends "hang". The
  // output limit below is 1048576 bytes, which the 3000000 from "too-large" exceeds.
  limits.time = std::chrono::milliseconds(500);
  limits.output_bytes = 1u << 20;
  glidepath::SetIpodReaderLimits(limits);
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    const std::string program = scripts / reader.name;
    if (reader.body != nullptr) WriteScript(program, reader.body);
    PodDeviceSetIpodReader(program.c_str());
    const auto start = std::chrono::steady_clock::now();
    Opened player(folder, work_.path());
    // Far above the half-second limit, to allow for a slow machine, and far below the 60 seconds
    // of the hanging script.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(player.init, 0);
    EXPECT_TRUE(InfoSaysUnreadable(player.info.get()));
    // The folder's name stands for the player's own.
    EXPECT_EQ(StringValue(player.info.get(), "DeviceName"), "player");
    // The serial number is still known here, so it must not depend on the reader's answer.
    EXPECT_EQ(StringValue(player.info.get(), "SerialNumber"), "8K1234DEMO9");
    plist_t music = player.Get(&PodDevice::GetMusicList);
    // Without the database all nine audio files count as music: six songs, the podcast, the
    // audiobook and the voice memo. Titles that only the database held are replaced by file names,
    // so "Second Thoughts" appears as GPAE.
    EXPECT_EQ(Column(music, "title"),
              (std::vector<std::string>{"Episode 12: Tides", "GPAB", "GPAC", "GPAE", "GPAF", "GPAK",
                                        "Harbour Lights", "The Lighthouse Keeper", "夜明けの歌"}));
    EXPECT_EQ(Column(player.Get(&PodDevice::GetMovieList), "path"),
              (std::vector<std::string>{"iPod_Control/Music/F04/GPAI.m4v",
                                        "iPod_Control/Music/F04/GPAJ.m4v"}));
    // Playlists are kept in the database alone, so there is nothing to rebuild them from.
    EXPECT_EQ(player.Get(&PodDevice::GetPlaylistList), nullptr);
  }
}

// Giving the player up (the program ending during a detection) kills a
// reader that hangs at once, not at its time limit; the read goes on from
// the files.
TEST_F(IpodDeviceTest, AnInterruptEndsAHangingReaderAtOnce) {
  const std::string folder = WritePlayer(demo_ipod::DemoPlayer());
  TempFolder scripts;
  const std::string program = scripts / "hang";
  const std::string started = scripts / "started";
  // The marker file shows that the script is running. An interrupt sent earlier might find no
  // reader to kill, and the test would prove nothing.
  WriteScript(program, "touch '" + started + "'; exec /bin/sleep 60");
  glidepath::ReaderLimits limits;
  // Longer than the 30 seconds allowed below, so the time limit cannot be what ends the reader in
  // a passing run.
  limits.time = std::chrono::seconds(60);
  glidepath::SetIpodReaderLimits(limits);
  PodDeviceSetIpodReader(program.c_str());
  device_test::FolderDevice device(folder, kPodEntryTypeIpod);
  ASSERT_EQ(device->Init(device.get(), work_.path().c_str()), 0);
  // Started after Init and before GetInfo, the call that is expected to block on the main thread.
  // No fatal assertion may stand between here and the join: returning with the thread still
  // joinable would terminate the program.
  std::thread interrupter([&] {
    // Bounds the wait, so that a reader which never starts cannot keep the thread, and with it the
    // join, waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat st;
    while (stat(started.c_str(), &st) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    device->Interrupt(device.get());
  });
  const auto start = std::chrono::steady_clock::now();
  PlistHandle info(device->GetInfo(device.get()));
  interrupter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(InfoSaysUnreadable(info.get()));
  // The music is asked for after the interrupt and must still hold the nine titles that any
  // failing reader leaves, so an interrupt does not make later calls on the device fail.
  PlistHandle music(device->GetMusicList(device.get(), 0, 0));
  EXPECT_EQ(Column(music.get(), "title").size(), 9u);
}

TEST(IpodLayoutTest, APlayerIsFoundByItsDatabaseInAnyCase) {
  // Both iTunesDB and iTunesCDB mark a player, in any mix of case. The name must belong to a file,
  // not a folder, and it must lie under iPod_Control: music alone, an iTunesSD or a folder called
  // iTunes_Control is not enough.
  const struct {
    const char* file;  // "" for none; a trailing "/" makes a folder
    bool player;
  } cases[] = {
      {"iPod_Control/iTunes/iTunesDB", true},    {"IPOD_CONTROL/ITUNES/ITUNESDB", true},
      {"ipod_control/itunes/iTunesCDB", true},   {"iPod_Control/iTunes/iTunesDB/", false},
      {"iPod_Control/iTunes/iTunesSD", false},   {"iPod_Control/Music/F00/ABCD.mp3", false},
      {"iTunes_Control/iTunes/iTunesDB", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder folder;
    const std::string file = c.file;
    if (!file.empty() && file.back() == '/') {
      folder.MakeFolder(file);
    } else if (!file.empty()) {
      // Four bytes are no readable database, so the folder is recognised by the file's name and
      // kind and not by parsing it.
      folder.Write(file, "mhbd");
    }
    EXPECT_EQ(glidepath::IsIpodFolder(folder.path()), c.player);
    const auto entries = glidepath::ComposeDeviceList({}, {folder.path()}, {});
    // The folder is listed in every case; only its type changes, from a player to a plain path.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, c.player ? kPodEntryTypeIpod : "path");
  }
}

// Players are looked for on local disks of the kinds they come as, never on
// network mounts, where a look may hang.
TEST(IpodLayoutTest, MountedPlayersAreFoundOnLocalDisksOnly) {
  TempFolder root;
  root.Write("fat/iPod_Control/iTunes/iTunesDB", "mhbd");
  root.Write("exfat/iPod_Control/iTunes/iTunesCDB", "mhbd");
  root.Write("mac/IPOD_CONTROL/ITUNES/ITUNESDB", "mhbd");
  // The two network folders hold the same database file as the first disk, so the file system type
  // is the only thing that can rule them out.
  root.Write("network/iPod_Control/iTunes/iTunesDB", "mhbd");
  root.Write("sshfs/iPod_Control/iTunes/iTunesDB", "mhbd");
  root.Write("stick/Music/song.mp3", "ID3");
  // Lines in the form of /proc/mounts: device, mount point, type, options. `/` binds tighter than
  // `+`, so each root / "name" becomes a full path before it is joined. fuseblk must be accepted
  // and fuse.sshfs refused, so matching on "fuse" alone would be wrong.
  root.Write("mounts", "/dev/sdb1 " + root / "fat" + " vfat rw,nosuid 0 0\n" + "/dev/sdc1 " +
                           root / "exfat" + " fuseblk rw 0 0\n" + "/dev/sdd2 " + root / "mac" +
                           " hfsplus ro 0 0\n" + "server:/share " + root / "network" +
                           " nfs4 rw 0 0\n" + "me@host:/x " + root / "sshfs" +
                           " fuse.sshfs rw 0 0\n" + "/dev/sde1 " + root / "stick" +
                           " vfat rw 0 0\n");
  // The results follow the order of the table. "stick" has an accepted type but no database, so it
  // is left out.
  EXPECT_EQ(glidepath::FindAfcMounts(root / "mounts"),
            (std::vector<std::string>{root / "fat", root / "exfat", root / "mac"}));
}

TEST(IpodLayoutTest, FactsComeFromSysInfoBeforeSysInfoExtended) {
  const std::string extended =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
      "<key>SerialNumber</key><string>EXT123</string>"
      "<key>ModelNumStr</key><string>MC297</string>"
      "<key>VisibleBuildID</key><string>0x0 (1.0.4)</string></dict></plist>";
  // With no SysInfo text all three facts come from the property list, and the version is the part
  // in brackets: "0x0 (1.0.4)" gives 1.0.4.
  glidepath::IpodFacts facts = glidepath::ParseIpodFacts("", extended);
  EXPECT_EQ(facts.serial, "EXT123");
  EXPECT_EQ(facts.model_number, "MC297");
  EXPECT_EQ(facts.version, "1.0.4");
  // Every key is present in both sources with different values, so each expectation below shows
  // which one won. The text also mixes line endings and has spaces around the serial number, which
  // must be trimmed to "8K1".
  facts = glidepath::ParseIpodFacts(
      "ModelNumStr: xB029\r\npszSerialNumber:  8K1 \nvisibleBuildID: 0x01128000 (1.1.2)\n",
      extended);
  EXPECT_EQ(facts.serial, "8K1");
  // The model number keeps its leading letter as written in the file.
  EXPECT_EQ(facts.model_number, "xB029");
  EXPECT_EQ(facts.version, "1.1.2");
}

}  // namespace
