// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogues of folder devices made by the tests: their layout, where each
// category comes from, and how gaps in the device's data are filled.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "catalog.h"
#include "demo_writers.h"
#include "device_fixture.h"
#include "plist_values.h"

namespace {

using device_test::Column;
using device_test::FolderDevice;
using device_test::Items;
using device_test::StringValue;
using device_test::TempFolder;
using device_test::UintValue;
using glidepath::PlistHandle;

using Getter = plist_t (*)(PodDevice*, uint32_t, uint32_t);
using GetterSlot = Getter PodDevice::*;

// Builds a device as a plain folder tree with files, SQLite databases and property lists, opens it
// through FolderDevice and compares the catalogues its getters return. The getters are function
// pointers stored in PodDevice, so a GetterSlot names one and a table of slots can run the same
// check over many categories. Fetch passes 0, 0 to ask for a whole list, and the PlistHandle it
// returns owns the tree; nodes taken out of it are valid while that handle lives. Each test
// finishes its tree before it opens the device.
PlistHandle Fetch(const FolderDevice& device, GetterSlot slot) {
  return PlistHandle((device.get()->*slot)(device.get(), 0, 0));
}

// The handle has to stay alive until Column has copied the strings out. A category with nothing in
// it comes back as a null catalogue and has to give an empty vector here, which the schema cases
// compare with.
std::vector<std::string> Titles(const FolderDevice& device, GetterSlot slot) {
  PlistHandle catalogue = Fetch(device, slot);
  return Column(catalogue.get(), "title");
}

// plist_to_xml allocates the buffer, so it is released with free, which accepts null. A null node
// gives an empty string, so a category missing on both reads compares equal.
std::string Xml(plist_t node) {
  char* xml = nullptr;
  uint32_t length = 0;
  if (node != nullptr) plist_to_xml(node, &xml, &length);
  std::string text = xml != nullptr ? std::string(xml, length) : std::string();
  free(xml);
  return text;
}

// ASSERT_EQ needs a void function, and its failure leaves only this helper, not the calling test.
void SetTime(const std::string& path, time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// Items 1 to 7 end up in lists; item 8 is a .m4r file and item 9 has an empty location, so neither
// does. Item 2 holds artist number 0, which no artist row has, and a NULL genre, to exercise the
// fallbacks. Containers 1, 3 and 5 each have a nonzero value in a different column and must not
// show as playlists. Playlist entries are inserted against their position order, and the last
// names item 99, which does not exist.
const char kFullLibrary[] =
    "INSERT INTO base_location VALUES (1, 'iTunes_Control/Music/F00');"
    "INSERT INTO item_artist VALUES (1, 'Mira'), (2, 'Northbound');"
    "INSERT INTO album_artist VALUES (1, 'Various');"
    "INSERT INTO album VALUES (1, 'Tide Tables');"
    "INSERT INTO genre VALUES (1, 'Jazz');"
    "INSERT INTO item VALUES (1, 1, 1, 1, 1, 1, 1), (2, 1, 1, 0, 1, 1, NULL),"
    " (3, 256, 1, 2, 1, NULL, NULL), (4, 512, 1, 2, 1, NULL, NULL), (5, 2, 1, 2, 1, NULL, NULL),"
    " (6, 4, 1, 2, 1, NULL, NULL), (7, 2048, 1, 1, 1, NULL, NULL), (8, 1, 1, 1, 1, NULL, NULL),"
    " (9, 1, 1, 1, 1, NULL, NULL);"
    "INSERT INTO item_extra VALUES (1, 'Song B', 'AAAA.mp3', 200000, 100, 1),"
    " (2, 'song a', 'BBBB.m4a', 150000, 200, 1), (3, 'A Movie', 'CCCC.m4v', 5000000, 1000, 2),"
    " (4, 'An Episode', 'DDDD.m4v', 1500000, 800, 64), (5, 'A Podcast', 'EEEE.mp3', 900, 30, 4),"
    " (6, 'A Book Read Aloud', 'FFFF.m4b', 9000, 40, 8), (7, 'A Clip', 'GGGG.m4v', 100, 50, 32),"
    " (8, 'A Tone', 'HHHH.m4r', 100, 5, 1), (9, 'Streamed Only', '', 100, 0, 1);"
    "INSERT INTO container VALUES (1, 'Library', 4, 0, 0), (2, 'Mix', 0, 0, 0),"
    " (3, 'Secret', 0, 1, 0), (4, 'Chill', 0, 0, 0), (5, 'Folder', 0, 0, 1);"
    "INSERT INTO container_item VALUES (2, 2, 1), (2, 1, 0), (4, 3, 1), (4, 2, 0), (1, 1, 0),"
    " (3, 1, 0), (2, 99, 2);";

// A device with something of every category.
class FullDeviceTest : public testing::Test {
 protected:
  // Writes no audio under iTunes_Control/Music: the media database names its folder in
  // base_location, and the tests expect those items to be listed without the files being there.
  void SetUp() override {
    dir_.Database("iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                  std::string(device_test::kLibrarySchema) + kFullLibrary);
    // The book's own data says Guide by Ada, while the index below says Cloud Guide by Ada
    // Whitfield, so a test can tell which of the two was used.
    ASSERT_TRUE(demo::WriteBookFolder(dir_ / "Books/Purchases/guide.epub", "Guide", "Ada"));
    dir_.Write("Books/Purchases/Purchases.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Books</key><array>"
               "<dict><key>Name</key><string>Cloud Guide</string><key>Artist</key>"
               "<string>Ada Whitfield</string><key>Genre</key><string>Nature</string>"
               "<key>Path</key><string>guide.epub</string></dict>"
               "<dict><key>Name</key><string>Escape</string><key>Path</key>"
               "<string>../../secret.epub</string></dict>"
               "<dict><key>Name</key><string>Absolute</string><key>Path</key>"
               "<string>/etc/hosts</string></dict>"
               "</array></dict></plist>");
    // This is where ../../secret.epub leads from Books/Purchases. It exists so that the entry is
    // refused for its place, not because the file is missing.
    dir_.Write("secret.epub", "not a book of this collection");
    dir_.Write("Books/Bread.pdf", "%PDF-1.4");
    dir_.Write("Books/notes.txt", "not a book");
    dir_.Write("DCIM/100APPLE/IMG_0002.PNG", "png");
    dir_.Write("DCIM/100APPLE/IMG_0001.JPG", "jpeg!");
    dir_.Write("DCIM/100APPLE/.IMG_0003.JPG", "hidden");
    dir_.Write("DCIM/100APPLE/Info.txt", "text");
    dir_.Write("PhotoData/Sync/100SYNCD/IMG_5001.JPG", "synced");
    dir_.Write("PhotoData/Thumbnails/V2/x.JPG", "thumbnail");
    // One path is absolute as the device sees it and one is relative, and both must lead to files
    // in Recordings. The date 725788800.5 counts seconds from the start of 2001; adding 978307200
    // gives the Unix time 1704096000, with the half second dropped.
    dir_.Database(
        "Recordings/Recordings.db",
        "CREATE TABLE ZRECORDING (ZPATH TEXT, ZCUSTOMLABEL TEXT, ZDURATION REAL, ZDATE REAL);"
        "INSERT INTO ZRECORDING VALUES ('/var/mobile/Media/Recordings/20240101 080000.m4a',"
        " 'Standup', 12.5, 725788800.5), ('Recordings/20240102 090000.m4a', NULL, 3.25, NULL);");
    dir_.Write("Recordings/20240101 080000.m4a", "memo one");
    dir_.Write("Recordings/20240102 090000.m4a", "memo two");
    demo::AudioTagValues tags;
    tags.title = "Marimba Morning";
    tags.artist = "Demo Tones";
    tags.length_ms = 18000;
    dir_.MakeFolder("iTunes_Control/Ringtones");
    ASSERT_TRUE(demo::WriteTaggedMp4(dir_ / "iTunes_Control/Ringtones/QWRT.m4r", tags));
    // Has no readable tags, so its title has to come from the file name; the other tone's file
    // name, QWRT, must not show, since its tags carry a title.
    dir_.Write("iTunes_Control/Ringtones/Alarm Bell.m4r", "no tags");
  }

  TempFolder dir_;
};

// One row of the layout table. For a grouped category, items counts the first group alone: Mix has
// 2 entries whose items exist, and the Books collection holds just Bread.
struct LayoutCase {
  const char* category;
  GetterSlot getter;
  bool grouped;  // books and playlists: arrays of groups
  const char* group_key;
  size_t items;                            // in the first group for grouped ones
  std::map<std::string, plist_type> keys;  // of every item, exactly
};

TEST_F(FullDeviceTest, EveryCategoryHasItsLayout) {
  // Time is a number of milliseconds in these media items but a formatted date string in pictures
  // and books, so the node type is checked along with the key.
  const std::map<std::string, plist_type> standard = {
      {"title", PLIST_STRING}, {"time", PLIST_UINT},     {"size", PLIST_UINT},
      {"genre", PLIST_STRING}, {"artist", PLIST_STRING}, {"album", PLIST_STRING},
      {"path", PLIST_STRING}};
  const std::map<std::string, plist_type> picture = {
      {"time", PLIST_STRING}, {"size", PLIST_UINT}, {"path", PLIST_STRING}};
  const LayoutCase cases[] = {
      {"music", &PodDevice::GetMusicList, false, nullptr, 3, standard},
      {"movies", &PodDevice::GetMovieList, false, nullptr, 1, standard},
      {"tv shows", &PodDevice::GetTVShowList, false, nullptr, 1, standard},
      {"podcasts", &PodDevice::GetPodcastList, false, nullptr, 1, standard},
      {"audiobooks", &PodDevice::GetAudiobookList, false, nullptr, 1, standard},
      {"ringtones", &PodDevice::GetRingtoneList, false, nullptr, 2, standard},
      {"playlists", &PodDevice::GetPlaylistList, true, "name", 2, standard},
      {"books",
       &PodDevice::GetBookList,
       true,
       "catalog",
       1,
       {{"title", PLIST_STRING},
        {"time", PLIST_STRING},
        {"genre", PLIST_STRING},
        {"artist", PLIST_STRING},
        {"album", PLIST_STRING},
        {"path", PLIST_STRING}}},
      {"voice memos",
       &PodDevice::GetVoiceMemoList,
       false,
       nullptr,
       2,
       {{"name", PLIST_STRING},
        {"title", PLIST_STRING},
        {"time", PLIST_UINT},
        {"size", PLIST_UINT},
        {"path", PLIST_STRING}}},
      {"camera roll", &PodDevice::GetCameraRollList, false, nullptr, 2, picture},
      {"photos", &PodDevice::GetPhotoList, false, nullptr, 1, picture},
  };
  FolderDevice device(dir_.path());
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.category);
    PlistHandle catalogue = Fetch(device, c.getter);
    ASSERT_TRUE(catalogue);
    plist_t group = catalogue.get();
    if (c.grouped) {
      ASSERT_EQ(plist_get_node_type(group), PLIST_ARRAY);
      group = plist_array_get_item(group, 0);
      EXPECT_EQ(plist_get_node_type(glidepath::DictItem(group, c.group_key)), PLIST_STRING);
    }
    ASSERT_EQ(plist_get_node_type(group), PLIST_DICT);
    EXPECT_EQ(UintValue(group, "number"), c.items);
    std::vector<plist_t> items = Items(group);
    ASSERT_EQ(items.size(), c.items);
    for (plist_t item : items) {
      // Besides these only the keys a database may leave out: a memo's date.
      size_t optional = 0;
      for (const char* key : {"track", "year", "added", "taken"}) {
        if (glidepath::DictItem(item, key) != nullptr) ++optional;
      }
      // Together with the loop below this makes the key set exact: an extra key breaks the size, a
      // missing one the lookup. The first memo has five keys plus added, so six; the second has no
      // date and stays at five.
      EXPECT_EQ(plist_dict_get_size(item), c.keys.size() + optional);
      for (const auto& key : c.keys) {
        plist_t value = glidepath::DictItem(item, key.first.c_str());
        ASSERT_NE(value, nullptr) << key.first;
        EXPECT_EQ(plist_get_node_type(value), key.second) << key.first;
      }
    }
  }
}

// Once every whole list was handed out, the device lets go of its own copy:
// what is asked afterwards is read again and comes out the same.
TEST_F(FullDeviceTest, ListsAskedAgainAfterAllWereHandedOutAreTheSame) {
  // All eleven getters have to be here: leaving one out would keep the device from reaching the
  // state where each whole list has been handed out.
  const GetterSlot getters[] = {
      &PodDevice::GetMusicList,     &PodDevice::GetPlaylistList,  &PodDevice::GetMovieList,
      &PodDevice::GetPodcastList,   &PodDevice::GetTVShowList,    &PodDevice::GetAudiobookList,
      &PodDevice::GetVoiceMemoList, &PodDevice::GetRingtoneList,  &PodDevice::GetPhotoList,
      &PodDevice::GetBookList,      &PodDevice::GetCameraRollList};
  FolderDevice device(dir_.path());
  PlistHandle info_before(device->GetInfo(device.get()));
  std::vector<std::string> first;
  for (GetterSlot getter : getters) first.push_back(Xml(Fetch(device, getter).get()));
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(getters); ++i) {
      EXPECT_EQ(Xml(Fetch(device, getters[i]).get()), first[i]) << round << " " << i;
    }
  }
  // Start and count are both 1, so of A Clip, song a, Song B the middle one is left.
  PlistHandle window(device->GetMusicList(device.get(), 1, 1));
  EXPECT_EQ(Column(window.get(), "title"), std::vector<std::string>{"song a"});
  // The space each kind takes is summed from the catalogues read again.
  PlistHandle info_after(device->GetInfo(device.get()));
  for (const char* key : {"Audio", "Video", "Photos"}) {
    EXPECT_EQ(UintValue(info_after.get(), key), UintValue(info_before.get(), key)) << key;
  }
  // Equal totals could both be zero; this rules that out for audio.
  EXPECT_GT(UintValue(info_after.get(), "Audio"), 0u);
}

TEST_F(FullDeviceTest, MediaDatabaseItemsGoToTheirLists) {
  FolderDevice device(dir_.path());
  PlistHandle music = Fetch(device, &PodDevice::GetMusicList);
  // Sorted by title without regard to case; the music video is music; the
  // ringtone and the item without a file are left out.
  EXPECT_EQ(Column(music.get(), "title"), (std::vector<std::string>{"A Clip", "song a", "Song B"}));
  EXPECT_EQ(Column(music.get(), "path"),
            (std::vector<std::string>{"iTunes_Control/Music/F00/GGGG.m4v",
                                      "iTunes_Control/Music/F00/BBBB.m4a",
                                      "iTunes_Control/Music/F00/AAAA.mp3"}));
  std::vector<plist_t> items = Items(music.get());
  EXPECT_EQ(StringValue(items[2], "artist"), "Mira");
  EXPECT_EQ(StringValue(items[1], "artist"), "Various");  // the album artist stands in
  EXPECT_EQ(StringValue(items[2], "genre"), "Jazz");
  EXPECT_EQ(StringValue(items[1], "genre"), "");
  EXPECT_EQ(StringValue(items[2], "album"), "Tide Tables");
  EXPECT_EQ(UintValue(items[2], "time"), 200000u);
  EXPECT_EQ(UintValue(items[2], "size"), 100u);
  // A Clip and A Movie are both .m4v files, so the numbers stored with the items, not the
  // extension, have to separate them.
  EXPECT_EQ(Titles(device, &PodDevice::GetMovieList), std::vector<std::string>{"A Movie"});
  EXPECT_EQ(Titles(device, &PodDevice::GetTVShowList), std::vector<std::string>{"An Episode"});
  EXPECT_EQ(Titles(device, &PodDevice::GetPodcastList), std::vector<std::string>{"A Podcast"});
  EXPECT_EQ(Titles(device, &PodDevice::GetAudiobookList),
            std::vector<std::string>{"A Book Read Aloud"});
}

TEST_F(FullDeviceTest, PlaylistsAreTheUsersOwnAndShareItems) {
  FolderDevice device(dir_.path());
  PlistHandle lists = Fetch(device, &PodDevice::GetPlaylistList);
  ASSERT_EQ(plist_array_get_size(lists.get()), 2u);
  plist_t mix = plist_array_get_item(lists.get(), 0);
  plist_t chill = plist_array_get_item(lists.get(), 1);
  EXPECT_EQ(StringValue(mix, "name"), "Mix");
  EXPECT_EQ(StringValue(chill, "name"), "Chill");
  // In position order; an entry whose item is gone is dropped.
  EXPECT_EQ(Column(mix, "title"), (std::vector<std::string>{"Song B", "song a"}));
  EXPECT_EQ(Column(chill, "title"), (std::vector<std::string>{"song a", "A Movie"}));
}

TEST_F(FullDeviceTest, BooksComeInCollections) {
  // The PDF is a bare header, so its title comes from the file name and its date from this
  // modification time.
  SetTime(dir_ / "Books/Bread.pdf", 1700000000);
  FolderDevice device(dir_.path());
  PlistHandle books = Fetch(device, &PodDevice::GetBookList);
  ASSERT_EQ(plist_array_get_size(books.get()), 2u);
  plist_t own = plist_array_get_item(books.get(), 0);
  plist_t bought = plist_array_get_item(books.get(), 1);
  EXPECT_EQ(StringValue(own, "catalog"), "Books");
  EXPECT_EQ(Column(own, "title"), std::vector<std::string>{"Bread"});
  // Built with FormatLocalTime so that the expectation follows the machine's time zone.
  EXPECT_EQ(Column(own, "time"), std::vector<std::string>{glidepath::FormatLocalTime(1700000000)});
  EXPECT_EQ(StringValue(bought, "catalog"), "Purchases");
  // Index entries that point outside their collection are ignored.
  EXPECT_EQ(Column(bought, "title"), std::vector<std::string>{"Cloud Guide"});
  EXPECT_EQ(Column(bought, "artist"), std::vector<std::string>{"Ada Whitfield"});
  EXPECT_EQ(Column(bought, "path"), std::vector<std::string>{"Books/Purchases/guide.epub"});
}

TEST_F(FullDeviceTest, PicturesComeFromTheirFolders) {
  SetTime(dir_ / "DCIM/100APPLE/IMG_0002.PNG", 1600000000);
  dir_.Database("PhotoData/Photos.sqlite",
                "CREATE TABLE ZASSET (ZDIRECTORY TEXT, ZFILENAME TEXT, ZDATECREATED REAL);"
                "INSERT INTO ZASSET VALUES ('DCIM/100APPLE', 'IMG_0001.JPG', 700000000.5);");
  FolderDevice device(dir_.path());
  PlistHandle camera = Fetch(device, &PodDevice::GetCameraRollList);
  EXPECT_EQ(Column(camera.get(), "path"),
            (std::vector<std::string>{"DCIM/100APPLE/IMG_0001.JPG", "DCIM/100APPLE/IMG_0002.PNG"}));
  // The library's creation date wins over the file's.
  EXPECT_EQ(Column(camera.get(), "time"),
            (std::vector<std::string>{glidepath::FormatLocalTime(700000000 + 978307200),
                                      glidepath::FormatLocalTime(1600000000)}));
  EXPECT_EQ(UintValue(Items(camera.get())[0], "size"), 5u);
  PlistHandle photos = Fetch(device, &PodDevice::GetPhotoList);
  EXPECT_EQ(Column(photos.get(), "path"),
            std::vector<std::string>{"PhotoData/Sync/100SYNCD/IMG_5001.JPG"});
}

TEST_F(FullDeviceTest, MemosAndRingtonesAreNamedFromTheirDataOrFiles) {
  FolderDevice device(dir_.path());
  PlistHandle memos = Fetch(device, &PodDevice::GetVoiceMemoList);
  // The second memo has a NULL label, so its name is an empty string, while title is the file name
  // without its extension for both.
  EXPECT_EQ(Column(memos.get(), "name"), (std::vector<std::string>{"Standup", ""}));
  EXPECT_EQ(Column(memos.get(), "title"),
            (std::vector<std::string>{"20240101 080000", "20240102 090000"}));
  EXPECT_EQ(UintValue(Items(memos.get())[0], "time"), 12500u);
  EXPECT_EQ(UintValue(Items(memos.get())[1], "size"), 8u);
  // When it was recorded (2024-01-01 08:00 UTC), where the database says.
  EXPECT_EQ(UintValue(Items(memos.get())[0], "added"), 1704096000u);
  // Unlike the name, an unknown date has no placeholder: the key is left out, so a reader must
  // test for it.
  EXPECT_EQ(glidepath::DictItem(Items(memos.get())[1], "added"), nullptr);
  PlistHandle tones = Fetch(device, &PodDevice::GetRingtoneList);
  EXPECT_EQ(Column(tones.get(), "title"),
            (std::vector<std::string>{"Alarm Bell", "Marimba Morning"}));
  EXPECT_EQ(StringValue(Items(tones.get())[1], "artist"), "Demo Tones");
  EXPECT_EQ(UintValue(Items(tones.get())[1], "time"), 18000u);
}

// Track numbers, years and dates added come from the media database, when
// taken from the photo library; a value the database lacks, or one that
// cannot be what it claims, leaves its key out.
TEST(CatalogDetailsTest, TrackYearAndDatesAreGivenWhereTheDatabasesKnowThem) {
  TempFolder dir;
  // Song 1 has good values throughout. Song 2 has NULL, 0 and 0 for track, year and date, song 3
  // has -1, 250000 and NULL, so each field is tried with two unusable values. The item and
  // item_extra inserts name their columns, which lets them skip the ones this test does not need.
  dir.Database("iTunes_Control/iTunes/MediaLibrary.sqlitedb",
               std::string(device_test::kLibrarySchema) + demo::kMediaLibraryDetails +
                   "INSERT INTO base_location VALUES (1, 'iTunes_Control/Music/F00');"
                   "INSERT INTO item (item_pid, media_type, base_location_id, track_number)"
                   " VALUES (1, 1, 1, 3), (2, 1, 1, NULL), (3, 1, 1, -1);"
                   "INSERT INTO item_extra (item_pid, title, location, year)"
                   " VALUES (1, 'A', 'A.mp3', 1999), (2, 'B', 'B.mp3', 0),"
                   " (3, 'C', 'C.mp3', 250000);"
                   "INSERT INTO item_stats VALUES (1, 700000000), (2, 0), (3, NULL);"
                   "INSERT INTO container VALUES (2, 'Mix', 0, 0, 0);"
                   "INSERT INTO container_item VALUES (2, 1, 0);");
  for (const char* file : {"A.mp3", "B.mp3", "C.mp3"})
    dir.Write(std::string("iTunes_Control/Music/F00/") + file, "audio");
  dir.Write("DCIM/100APPLE/IMG_0001.JPG", "jpeg");
  dir.Write("DCIM/100APPLE/IMG_0002.JPG", "jpeg");
  dir.Database("PhotoData/Photos.sqlite",
               "CREATE TABLE ZASSET (ZDIRECTORY TEXT, ZFILENAME TEXT, ZDATECREATED REAL);"
               "INSERT INTO ZASSET VALUES ('DCIM/100APPLE', 'IMG_0001.JPG', 700000000);");
  FolderDevice device(dir.path());
  PlistHandle music = Fetch(device, &PodDevice::GetMusicList);
  std::vector<plist_t> songs = Items(music.get());
  ASSERT_EQ(songs.size(), 3u);
  EXPECT_EQ(UintValue(songs[0], "track"), 3u);
  EXPECT_EQ(UintValue(songs[0], "year"), 1999u);
  EXPECT_EQ(UintValue(songs[0], "added"), 700000000u + 978307200u);
  for (plist_t song : {songs[1], songs[2]}) {
    for (const char* key : {"track", "year", "added"}) {
      EXPECT_EQ(glidepath::DictItem(song, key), nullptr) << StringValue(song, "title") << key;
    }
  }
  PlistHandle lists = Fetch(device, &PodDevice::GetPlaylistList);
  EXPECT_EQ(UintValue(Items(plist_array_get_item(lists.get(), 0))[0], "track"), 3u);
  PlistHandle camera = Fetch(device, &PodDevice::GetCameraRollList);
  std::vector<plist_t> pictures = Items(camera.get());
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(UintValue(pictures[0], "taken"), 700000000u + 978307200u);
  // IMG_0002.JPG has no row in the library; its file date may fill time but must not pass as
  // taken.
  EXPECT_EQ(glidepath::DictItem(pictures[1], "taken"), nullptr);
}

// Watches every folder of a tree for anything that writes: a file opened for
// writing and closed, made, changed, moved or removed.
class WriteWatch {
 public:
  // Non-blocking, so that Written can drain the queue and get an error instead of waiting once it
  // is empty.
  explicit WriteWatch(const std::string& root) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // nftw hands its callback no user pointer, so the object is passed through this static; it has
    // to be set before the walk, and two watches must not be built at the same time.
    watch_ = this;
    // inotify watches one folder, not what lies below it, so the walk adds a watch for each.
    // FTW_PHYS keeps it from following symbolic links, and 16 limits the folders held open at
    // once.
    nftw(root.c_str(), AddWatch, 16, FTW_PHYS);
  }
  ~WriteWatch() { close(fd_); }

  /// The names written to since the watch began.
  std::vector<std::string> Written() {
    // Reading empties the queue: a second call reports only what happened after the first.
    std::vector<std::string> names;
    // The buffer is read through inotify_event pointers, so it needs that type's alignment.
    alignas(inotify_event) char buffer[1 << 16];
    ssize_t length;
    while ((length = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < length;) {
        auto* event = reinterpret_cast<inotify_event*>(buffer + at);
        // An event about a watched folder itself carries no name and has len 0.
        names.push_back(event->len > 0 ? event->name : "(folder)");
        // Events vary in length: len counts the name with its padding, so the next header starts
        // right after it.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  static int AddWatch(const char* path, const struct stat*, int type, struct FTW*) {
    // Reading is not in the mask, so the device may open and read files freely. IN_ATTRIB adds
    // changes of mode or times that leave the contents alone.
    const uint32_t kWrites = IN_CLOSE_WRITE | IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_DELETE |
                             IN_MOVED_FROM | IN_MOVED_TO;
    if (type == FTW_D) inotify_add_watch(watch_->fd_, path, kWrites);
    return 0;
  }

  static WriteWatch* watch_;
  int fd_;
};
WriteWatch* WriteWatch::watch_ = nullptr;

TEST_F(FullDeviceTest, NothingOnTheDeviceIsOpenedForWriting) {
  // Exports go to a separate folder, so the copies do not show up as writes.
  TempFolder target;
  // Starts after SetUp has filled the tree and before the device opens, so the queue holds what
  // the device does.
  WriteWatch watch(dir_.path());
  {
    // The inner block destroys the device before the check, so a write made on closing would be
    // seen too.
    FolderDevice device(dir_.path());
    PlistHandle info(device->GetInfo(device.get()));
    for (GetterSlot getter :
         {&PodDevice::GetMusicList, &PodDevice::GetRingtoneList, &PodDevice::GetVoiceMemoList,
          &PodDevice::GetBookList, &PodDevice::GetCameraRollList}) {
      EXPECT_TRUE(Fetch(device, getter));
    }
    EXPECT_EQ(device->ExportFile(device.get(), "iTunes_Control/Ringtones/QWRT.m4r",
                                 (target / "tone.m4r").c_str(), nullptr),
              0);
    EXPECT_EQ(device->ExportDirectory(device.get(), "Books/Purchases/guide.epub",
                                      (target / "guide").c_str()),
              0);
  }
  EXPECT_EQ(watch.Written(), std::vector<std::string>{});
}

TEST(DatabaseNumberTest, NumbersOutOfRangeReadAsUnknown) {
  struct Case {
    const char* value;  // SQL
    uint64_t memo_ms;
    bool library_date;  // else the picture shows its file's date
    int64_t library_seconds;
  };
  // Duration and date are given the same number but keep different rules. -5 is no duration, so 0
  // ms, yet it is a good date, five seconds before the start of 2001; 0 is also a date here,
  // unlike the date added of a song. 1e300 fits no 64-bit integer; 9e18 does, but not once
  // multiplied by 1000 for milliseconds. Both count as unknown.
  const Case cases[] = {{"12.5", 12500, true, 12}, {"-5", 0, true, -5},    {"0", 0, true, 0},
                        {"-1e300", 0, false, 0},   {"1e300", 0, false, 0}, {"9e18", 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TempFolder dir;
    dir.Write("Recordings/a.m4a", "memo");
    dir.Database("Recordings/Recordings.db",
                 std::string("CREATE TABLE ZRECORDING (ZPATH TEXT, ZDURATION REAL);"
                             "INSERT INTO ZRECORDING VALUES ('a.m4a', ") +
                     c.value + ");");
    dir.Write("DCIM/100APPLE/IMG_0001.JPG", "jpeg");
    SetTime(dir / "DCIM/100APPLE/IMG_0001.JPG", 1600000000);
    dir.Database("PhotoData/Photos.sqlite",
                 std::string("CREATE TABLE ZASSET (ZDIRECTORY TEXT, ZFILENAME TEXT,"
                             " ZDATECREATED REAL);"
                             "INSERT INTO ZASSET VALUES ('DCIM/100APPLE', 'IMG_0001.JPG', ") +
                     c.value + ");");
    FolderDevice device(dir.path());
    PlistHandle memos = Fetch(device, &PodDevice::GetVoiceMemoList);
    ASSERT_EQ(Items(memos.get()).size(), 1u);
    EXPECT_EQ(UintValue(Items(memos.get())[0], "time"), c.memo_ms);
    PlistHandle camera = Fetch(device, &PodDevice::GetCameraRollList);
    // For 12.5 this is 978307212, for -5 it is 978307195; a rejected value leaves the file time
    // set above.
    std::time_t shown = c.library_date ? c.library_seconds + 978307200 : 1600000000;
    EXPECT_EQ(Column(camera.get(), "time"),
              std::vector<std::string>{glidepath::FormatLocalTime(shown)});
  }
}

// A database can put a view where a table is expected, and a view can
// recurse without end. Only tables are read; the catalogue then comes from the
// folders as for a device without the database.
TEST(DatabaseFileTest, ViewsInPlaceOfTablesAreNotRead) {
  // The recursion has no end condition, so a query that reads this to the end would not return.
  // The text stops after AS; each case adds its first column name.
  const std::string kEndless =
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS";
  struct Case {
    const char* database;
    std::string sql;
  };
  // The second case is harder to tell: a virtual table is recorded in the schema as a table, but
  // its content option makes it fetch rows from the endless view.
  const Case cases[] = {
      {"iTunes_Control/iTunes/MediaLibrary.sqlitedb",
       "CREATE VIEW item_extra AS " + kEndless + " item_pid, '' AS location FROM n;"},
      {"iTunes_Control/iTunes/MediaLibrary.sqlitedb",
       "CREATE VIEW endless AS " + kEndless +
           " item_pid, '' AS location FROM n;"
           "CREATE VIRTUAL TABLE item_extra USING fts4(content='endless', item_pid, location);"},
      {"PhotoData/Photos.sqlite", "CREATE VIEW ZASSET AS " + kEndless +
                                      " ZDATECREATED, 'DCIM' AS ZDIRECTORY,"
                                      " 'x.JPG' AS ZFILENAME FROM n;"},
      {"Recordings/Recordings.db",
       "CREATE VIEW ZRECORDING AS " + kEndless + " ZDURATION, 'x.m4a' AS ZPATH FROM n;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TempFolder dir;
    // One file of each kind, so falling back to the folders gives a count of 1 for each getter,
    // whichever database is in place.
    dir.Write("iTunes_Control/Music/F00/SONG.mp3", "audio");
    dir.Write("DCIM/100APPLE/IMG_0001.JPG", "jpeg");
    dir.Write("Recordings/memo.m4a", "memo");
    dir.Database(c.database, c.sql);
    std::function<std::vector<size_t>()> read = [folder = dir.path()] {
      FolderDevice device(folder);
      std::vector<size_t> counts;
      for (GetterSlot getter : {&PodDevice::GetMusicList, &PodDevice::GetCameraRollList,
                                &PodDevice::GetVoiceMemoList}) {
        counts.push_back(Items(Fetch(device, getter).get()).size());
      }
      return counts;
    };
    std::vector<size_t> counts;
    // A reader caught in the endless view fails here after 20 seconds instead of hanging the run.
    ASSERT_TRUE(device_test::FinishesWithin(std::chrono::seconds(20), read, &counts));
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1}));
  }
}

// The database has its tables but no rows, and the music folder is empty. A category without items
// gives null, not a list whose number is 0, so callers must test the result, while GetInfo still
// returns data.
TEST(EmptyDeviceTest, EveryGetterReturnsNull) {
  TempFolder dir;
  dir.MakeFolder("iTunes_Control/Music");
  dir.Database("iTunes_Control/iTunes/MediaLibrary.sqlitedb", device_test::kLibrarySchema);
  FolderDevice device(dir.path());
  const GetterSlot getters[] = {
      &PodDevice::GetMusicList,     &PodDevice::GetPlaylistList,  &PodDevice::GetMovieList,
      &PodDevice::GetPodcastList,   &PodDevice::GetTVShowList,    &PodDevice::GetAudiobookList,
      &PodDevice::GetVoiceMemoList, &PodDevice::GetRingtoneList,  &PodDevice::GetPhotoList,
      &PodDevice::GetBookList,      &PodDevice::GetCameraRollList};
  for (GetterSlot getter : getters) EXPECT_FALSE(Fetch(device, getter));
  PlistHandle info(device->GetInfo(device.get()));
  EXPECT_TRUE(info);
}

// Media databases of other shapes: missing tables and columns read as empty.
struct SchemaCase {
  // Doubles as the test's name suffix, so it may hold only letters, digits and underscores.
  const char* name;
  // Empty text means that no database file is made.
  std::string sql;
  std::vector<std::string> files;  // created in the music folders
  std::vector<std::string> music, movies, audiobooks, music_paths;
};

// GoogleTest finds this by name and argument types to show a failing case; otherwise it would dump
// the struct's bytes.
void PrintTo(const SchemaCase& c, std::ostream* out) { *out << c.name; }

class SchemaTest : public testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaTest, ReadsWhatIsThere) {
  const SchemaCase& c = GetParam();
  TempFolder dir;
  if (!c.sql.empty()) dir.Database("iTunes_Control/iTunes/MediaLibrary.sqlitedb", c.sql);
  for (const std::string& file : c.files) dir.Write("iTunes_Control/Music/" + file, "audio");
  FolderDevice device(dir.path());
  PlistHandle music = Fetch(device, &PodDevice::GetMusicList);
  EXPECT_EQ(Column(music.get(), "title"), c.music);
  EXPECT_EQ(Column(music.get(), "path"), c.music_paths);
  EXPECT_EQ(Titles(device, &PodDevice::GetMovieList), c.movies);
  EXPECT_EQ(Titles(device, &PodDevice::GetAudiobookList), c.audiobooks);
}

// Without base_location the folder of a file is unknown, so it is looked up by name under
// iTunes_Control/Music. ABCD.mp3 turns up in F03; WXYZ.mp3 is in none of the folders, so Lost is
// left out.
const std::string kNoFolders =
    "CREATE TABLE item (item_pid INTEGER PRIMARY KEY, media_type INTEGER);"
    "CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, title TEXT, location TEXT);"
    "INSERT INTO item VALUES (1, 1), (2, 1);"
    "INSERT INTO item_extra VALUES (1, 'Found', 'ABCD.mp3'), (2, 'Lost', 'WXYZ.mp3');";

// An existing library counts even when empty: empty_library lists nothing although ZZZZ.mp3 is
// there, while no_database finds the same file by walking the folders and skips the hidden file
// and the .txt. Without a title column the file name serves, QRST. Kinds fall back in steps:
// media_kind 2 gives a movie and 8 an audiobook even for .mp3 files, and with no kind column the
// extension decides, .m4v for movies and .m4b for audiobooks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaTest,
    testing::Values(
        SchemaCase{"folders_by_file_name",
                   kNoFolders,
                   {"F03/ABCD.mp3"},
                   {"Found"},
                   {},
                   {},
                   {"iTunes_Control/Music/F03/ABCD.mp3"}},
        SchemaCase{"no_title_column",
                   "CREATE TABLE item_extra (item_pid INTEGER, location TEXT);"
                   "INSERT INTO item_extra VALUES (1, 'QRST.mp3');",
                   {"F01/QRST.mp3"},
                   {"QRST"},
                   {},
                   {},
                   {"iTunes_Control/Music/F01/QRST.mp3"}},
        SchemaCase{
            "kind_without_type",
            "CREATE TABLE item_extra (item_pid INTEGER, title TEXT, location TEXT,"
            " media_kind INTEGER);"
            "INSERT INTO item_extra VALUES (1, 'Film', 'A.mp3', 2), (2, 'Story', 'B.mp3', 8);",
            {"F00/A.mp3", "F00/B.mp3"},
            {},
            {"Film"},
            {"Story"},
            {}},
        SchemaCase{"extension_alone",
                   "CREATE TABLE item_extra (item_pid INTEGER, title TEXT, location TEXT);"
                   "INSERT INTO item_extra VALUES (1, 'Film', 'A.m4v'), (2, 'Story', 'B.m4b'),"
                   " (3, 'Tune', 'C.mp3');",
                   {"F00/A.m4v", "F00/B.m4b", "F00/C.mp3"},
                   {"Tune"},
                   {"Film"},
                   {"Story"},
                   {"iTunes_Control/Music/F00/C.mp3"}},
        SchemaCase{"empty_library", device_test::kLibrarySchema, {"F00/ZZZZ.mp3"}, {}, {}, {}, {}},
        SchemaCase{"no_database",
                   "",
                   {"F00/ZZZZ.mp3", "F01/.hidden.mp3", "F01/x.txt"},
                   {"ZZZZ"},
                   {},
                   {},
                   {"iTunes_Control/Music/F00/ZZZZ.mp3"}},
        SchemaCase{"nothing_at_all", "", {}, {}, {}, {}, {}}),
    [](const testing::TestParamInfo<SchemaCase>& info) { return info.param.name; });

// The media database with one song, iTunes_Control/Music/F00/A.mp3.
std::string OneSongLibrary(const std::string& title) {
  // The title is pasted into an SQL literal, so it must not contain a single quote. It should also
  // differ from A, the name a folder scan would show, so that a test can tell the two sources
  // apart. The caller writes the audio file itself.
  return std::string(device_test::kLibrarySchema) +
         "INSERT INTO base_location VALUES (1, 'iTunes_Control/Music/F00');"
         "INSERT INTO item VALUES (1, 1, 1, NULL, NULL, NULL, NULL);"
         "INSERT INTO item_extra VALUES (1, '" +
         title + "', 'A.mp3', 1, 1, 1);";
}

TEST(DatabaseFileTest, GarbageInPlaceOfTheDatabaseFallsBackToTheFolders) {
  TempFolder dir;
  // SQLite opens such a file without complaint and reports the error at the first read, so success
  // of the open proves nothing.
  dir.Write("iTunes_Control/iTunes/MediaLibrary.sqlitedb", "this is not a database");
  dir.Write("iTunes_Control/Music/F00/ZZZZ.mp3", "audio");
  FolderDevice device(dir.path());
  EXPECT_EQ(Titles(device, &PodDevice::GetMusicList), std::vector<std::string>{"ZZZZ"});
}

TEST(DatabaseFileTest, FolderNamesThatMeanSomethingInAUriAreReadAsThey) {
  // A desktop mount is named like the first; the others would end or change
  // the database's address if they were taken as they are.
  for (const char* name :
       {"afc:host=00008030-AAAA,port=1", "My Phone?mode=rwc", "a#b%41 c&immutable=0"}) {
    // In a URI, ? starts the query and # the fragment, and %41 decodes to A, so the last two names
    // would lead elsewhere or set options such as mode=rwc.
    TempFolder root;
    const std::string device = std::string(name) + "/";
    root.Database(device + "iTunes_Control/iTunes/MediaLibrary.sqlitedb",
                  OneSongLibrary("From The Database"));
    root.Write(device + "iTunes_Control/Music/F00/A.mp3", "audio");
    FolderDevice folder(root / name);
    EXPECT_EQ(Titles(folder, &PodDevice::GetMusicList),
              std::vector<std::string>{"From The Database"})
        << name;
    EXPECT_EQ(root.List(device + "iTunes_Control/iTunes"),
              std::vector<std::string>{"MediaLibrary.sqlitedb"});
  }
}

TEST(DatabaseFileTest, ADatabaseLockedByItsWriterIsStillRead) {
  TempFolder dir;
  dir.Database("iTunes_Control/iTunes/MediaLibrary.sqlitedb", OneSongLibrary("Locked In"));
  dir.Write("iTunes_Control/Music/F00/A.mp3", "audio");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "iTunes_Control/iTunes/MediaLibrary.sqlitedb").c_str(), &writer),
            SQLITE_OK);
  // The exclusive lock makes an ordinary reader fail as busy. The changed title stays in the
  // writer's memory until it commits, so the file still holds Locked In.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; UPDATE item_extra SET title = 'Half Written';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  FolderDevice device(dir.path());
  EXPECT_EQ(Titles(device, &PodDevice::GetMusicList), std::vector<std::string>{"Locked In"});
  // Released only now, since the read above has to happen under the lock.
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
}

TEST(DatabaseFileTest, RowsStillInTheWriteAheadLogAreRead) {
  // A database whose last rows are only in its log, as a device leaves it.
  TempFolder scratch, dir;
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open((scratch / "MediaLibrary.sqlitedb").c_str(), &writer), SQLITE_OK);
  // Automatic checkpoints are off, so the rows stay in the log and are not moved into the main
  // file.
  std::string sql =
      "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + OneSongLibrary("Only In The Log");
  ASSERT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Copied while the writer is still open: closing the last connection would checkpoint the log
  // into the database and delete it.
  dir.Write("iTunes_Control/iTunes/MediaLibrary.sqlitedb", scratch.Read("MediaLibrary.sqlitedb"));
  dir.Write("iTunes_Control/iTunes/MediaLibrary.sqlitedb-wal",
            scratch.Read("MediaLibrary.sqlitedb-wal"));
  sqlite3_close(writer);
  ASSERT_FALSE(dir.Read("iTunes_Control/iTunes/MediaLibrary.sqlitedb-wal").empty());

  // No -shm file was copied; opening a WAL database the ordinary way would create one in this
  // folder, which the last check forbids.
  FolderDevice device(dir.path());
  EXPECT_EQ(Titles(device, &PodDevice::GetMusicList), std::vector<std::string>{"Only In The Log"});
  // Nothing was created on the device.
  EXPECT_EQ(dir.List("iTunes_Control/iTunes"),
            (std::vector<std::string>{"MediaLibrary.sqlitedb", "MediaLibrary.sqlitedb-wal"}));
}

}  // namespace
