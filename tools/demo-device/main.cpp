// SPDX-License-Identifier: GPL-3.0-or-later
// glidepath-demo-device: writes a folder device with a few of every kind of
// item, or, with large counts, a device for benchmarks.
//   glidepath-demo-device --out DIR [--songs N] [--photos N] [--seed N] [--song-bytes N]
#include <glidepath/epub.h>
#include <glidepath/local_files.h>
#include <plist/plist.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "demo_photos.h"
#include "demo_writers.h"

namespace {

// A folder holding this file was made by this tool and may be replaced.
constexpr const char* kMarker = ".glidepath-demo-device";

// Defaults stand for each option left out. More than 1000 songs switches WriteMedia to its large
// library, and a third of the photos, rounded down, become synced pictures: 36 gives 24 from the
// camera and 12 synced.
struct Options {
  std::string out;
  size_t songs = 40;
  size_t photos = 36;
  uint32_t seed = 1;
  size_t song_bytes = 0;  // 0: the tool's own sizes
};

// The lengths of these lists are repeated as plain numbers where they are indexed (% 6 here, % 8
// for artists, % 12 for albums and words), so shortening a list without changing those would read
// past its end.
const char* const kGenres[] = {"Rock", "Jazz", "Pop", "Classical", "Electronic", "Folk"};
// MakeLargeLibrary copies entries 3 and 5 by position for their letters beyond ASCII, so keep such
// names there.
const char* const kArtists[] = {"The Lantern Keepers", "Mira Solberg",    "Blue Harbor Trio",
                                "Kōji Arakawa",        "Northbound",      "Elena Vásquez",
                                "Static Gardens",      "Odile & the Owls"};
// WriteMedia keeps one track counter per entry for a small library and sizes that vector with a
// literal 12.
const char* const kAlbums[] = {"Tide Tables",  "Paper Moons",    "Long Way North", "Quiet Engines",
                               "Glass Harbor", "Salt and Cedar", "Night Ferry",    "Small Hours",
                               "Copper Sky",   "Winter Orchard", "Signal Fires",   "Open Water"};
const char* const kWords1[] = {"Silver", "Hollow", "Bright", "Slow", "Distant", "Golden",
                               "Quiet",  "Broken", "Early",  "Last", "Wild",    "Paper"};
const char* const kWords2[] = {"Morning", "River",  "Lights", "Harbor", "Letters", "Garden",
                               "Train",   "Season", "Window", "Coast",  "Echoes",  "Stairs"};

// Accepts a whole decimal number up to 10,000,000 and leaves the value untouched otherwise. Text
// without digits fails because end stays at the start, and "12x" fails because end stops at the x.
// The ceiling also keeps the seed within 32 bits.
bool ParseCount(const char* text, size_t* value) {
  char* end = nullptr;
  unsigned long long parsed = strtoull(text, &end, 10);
  if (end == text || *end != '\0' || parsed > 10000000ull) return false;
  *value = static_cast<size_t>(parsed);
  return true;
}

// Reads strict pairs of option and value, so a last argument without a partner fails. A repeated
// option overwrites the earlier one. A count that does not parse makes its branch condition false
// and falls through to the final else, the same end as an unknown option.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    size_t number = 0;
    if (arg == "--out") {
      options->out = value;
    } else if (arg == "--songs" && ParseCount(value, &number)) {
      options->songs = number;
    } else if (arg == "--photos" && ParseCount(value, &number)) {
      options->photos = number;
    } else if (arg == "--seed" && ParseCount(value, &number)) {
      options->seed = static_cast<uint32_t>(number);
    } else if (arg == "--song-bytes" && ParseCount(value, &number)) {
      options->song_bytes = number;
    } else {
      return false;
    }
  }
  // The output folder is the one option without a default.
  return !options->out.empty();
}

// Sets access and modification time alike. The result is ignored, so a file that keeps its own
// time does not stop the run. Call it after the last write to the path, since writing moves the
// time again.
void SetTime(const std::string& path, time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  utimes(path.c_str(), times);
}

// Counts from 1 January 2024, 09:00 local time, and leaves it to mktime to carry days over into
// later months: DemoTime(70, 5) asks for 71 January at 14:00 and yields 11 March, 14:00.
time_t DemoTime(int days, int hours) {
  struct tm start = {};
  start.tm_year = 2024 - 1900;
  start.tm_mon = 0;
  start.tm_mday = 1 + days;
  start.tm_hour = 9 + hours;
  // A negative value has mktime work out daylight saving for the date; zero would shift summer
  // dates by an hour.
  start.tm_isdst = -1;
  return mktime(&start);
}

// Takes over root and frees it whether or not the write succeeds, so callers can pass a freshly
// built tree and must not use it afterwards.
bool WritePlist(const std::string& path, plist_t root) {
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  bool ok = xml != nullptr && demo::WriteTextFile(path, std::string(xml, length));
  free(xml);
  plist_free(root);
  return ok;
}

// The dictionary takes over each value set in it, so only the returned entry needs an owner, and
// BookIndex becomes that.
plist_t BookEntry(const char* name, const char* artist, const char* genre, const char* path) {
  plist_t entry = plist_new_dict();
  plist_dict_set_item(entry, "Name", plist_new_string(name));
  plist_dict_set_item(entry, "Artist", plist_new_string(artist));
  plist_dict_set_item(entry, "Genre", plist_new_string(genre));
  plist_dict_set_item(entry, "Path", plist_new_string(path));
  return entry;
}

// The entries pass into the array and the array into the root; freeing the root, as WritePlist
// does, frees them all.
plist_t BookIndex(std::initializer_list<plist_t> entries) {
  plist_t root = plist_new_dict();
  plist_t books = plist_new_array();
  for (plist_t entry : entries) plist_array_append_item(books, entry);
  plist_dict_set_item(root, "Books", books);
  return root;
}

// Writes one device below root. WriteMedia collects items in library_ and WritePicture collects
// camera pictures in photo_library_, and each list goes into its database once the files exist.
// Random choices share one generator, so adding, dropping or moving a draw changes the later ones
// for the same seed.
class DemoDevice {
 public:
  DemoDevice(const Options& options, std::string root)
      : options_(options), root_(std::move(root)), random_(options.seed) {}

  // The steps stop at the first failure. The marker comes last, so a folder that carries it has
  // been through every step.
  bool Write() {
    return WriteInfo() && WriteMedia() && WriteRingtones() && WriteBooks() && WriteMemos() &&
           WritePictures() && demo::WriteTextFile(root_ + "/" + kMarker, "");
  }

 private:
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // WritePlist frees the dictionary, so nothing is released here.
  bool WriteInfo() {
    plist_t info = plist_new_dict();
    plist_dict_set_item(info, "DeviceName", plist_new_string("Demo iPhone"));
    plist_dict_set_item(info, "DeviceClass", plist_new_string("iPhone"));
    plist_dict_set_item(info, "ProductType", plist_new_string("iPhone14,2"));
    plist_dict_set_item(info, "ProductVersion", plist_new_string("17.5.1"));
    plist_dict_set_item(info, "SerialNumber", plist_new_string("DEMO4GP0XY12"));
    plist_dict_set_item(info, "TotalDiskCapacity", plist_new_uint(128000000000ull));
    plist_dict_set_item(info, "AmountDataAvailable", plist_new_uint(61234567890ull));
    return WritePlist(Path("DeviceInfo.plist"), info);
  }

  // Draws four capital letters until stems_ has not seen the result. insert reports through second
  // whether the stem was new, which makes the check and the reservation one step.
  std::string UniqueStem() {
    for (;;) {
      std::string stem;
      for (int i = 0; i < 4; ++i) stem.push_back(static_cast<char>('A' + random_() % 26));
      if (stems_.insert(stem).second) return stem;
    }
  }

  std::string SongTitle(size_t index) {
    // Titles that a file name cannot carry as they are, and one beyond ASCII.
    if (index == 0) return "Side A/Side B: Reprise";
    // Neither fixed title draws from the generator or enters titles_.
    if (index == 1) return "Café Nocturne (夜の歌)";
    std::string title = std::string(kWords1[random_() % 12]) + " " + kWords2[random_() % 12];
    // A repeated title gets its song index, which no other song has: "Silver River" drawn again at
    // index 17 becomes "Silver River 17".
    if (!titles_.insert(title).second) title += " " + std::to_string(index);
    return title;
  }

  bool AddItem(demo::LibrarySong song, const char* extension, uint64_t size) {
    song.folder = "iTunes_Control/Music/F" + std::string(library_.size() % 50 < 10 ? "0" : "") +
                  std::to_string(library_.size() % 50);
    song.file = UniqueStem() + extension;
    song.size = size;
    if (!demo::MakeFolders(Path(song.folder)) ||
        !demo::WriteStandIn(Path(song.folder + "/" + song.file), size,
                            static_cast<uint32_t>(library_.size()))) {
      return false;
    }
    library_.push_back(song);
    return true;
  }

  // A large library as people have them: an album per dozen songs, an
  // artist per three albums, a few dozen genres, titles of two to four words.
  struct LargeLibrary {
    std::vector<std::string> genres, artists, albums;
  };

  // Joins words picked from either list, with one draw for the list and one for the word. Nothing
  // prevents repeats, so large libraries can hold equal titles or album names.
  std::string Words(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += random_() % 2 == 0 ? kWords1[random_() % 12] : kWords2[random_() % 12];
    }
    return text;
  }

  LargeLibrary MakeLargeLibrary() {
    LargeLibrary library;
    for (size_t i = 0; i < 60; ++i) {
      library.genres.push_back(std::string(kWords1[i % 12]) + " " + kGenres[i % 6]);
    }
    // 1200 songs give 100 albums and, through the loop below, 100 / 3 + 1 = 34 artists.
    const size_t albums = std::max<size_t>(12, options_.songs / 12);
    for (size_t i = 0; i < albums / 3 + 1; ++i) {
      // The running number keeps artists apart even when the same words are drawn twice.
      library.artists.push_back(Words(2) + " " + std::to_string(i + 1));
    }
    for (size_t i = 0; i < albums; ++i) library.albums.push_back(Words(1 + random_() % 3));
    // A few names beyond ASCII, as real libraries hold.
    library.artists[0] = kArtists[3];
    // The artist list has at least 12 / 3 + 1 = 5 entries, so both positions exist.
    library.artists[1] = kArtists[5];
    return library;
  }

  // Writes the songs, then four items of other media types, then the database with playlists.
  // Songs must come first: playlists refer to entries by index, and indexes below options_.songs
  // are songs only as long as nothing is added before them.
  bool WriteMedia() {
    const bool large = options_.songs > 1000;
    const LargeLibrary shelves = large ? MakeLargeLibrary() : LargeLibrary();
    // Holds the last track number given out on each album, starting from zero.
    std::vector<size_t> album_tracks(large ? shelves.albums.size() : 12);
    for (size_t i = 0; i < options_.songs; ++i) {
      demo::LibrarySong song;
      // The album is drawn first and decides artist, genre and year, so all songs of one album
      // agree on them.
      size_t album = random_() % album_tracks.size();
      if (large) {
        song.title = i < 2 ? SongTitle(i) : Words(2 + random_() % 3);
        song.album = shelves.albums[album];
        // Albums wrap around the artists: with 100 albums and 34 artists, albums 0, 34 and 68
        // belong to artist 0.
        song.artist = shelves.artists[album % shelves.artists.size()];
        // 7 shares no factor with the 60 genre entries, so neighbouring albums land far apart and
        // every entry is reached before one repeats.
        song.genre = shelves.genres[(album * 7) % shelves.genres.size()];
      } else {
        song.title = SongTitle(i);
        song.album = kAlbums[album];
        song.artist = kArtists[album % 8];
        song.genre = kGenres[album % 6];
      }
      // The second song lacks what a song ripped without a lookup lacks.
      if (i != 1) {
        // Incremented before use, so tracks start at 1; 0 would mean not known. The skipped song
        // leaves its album's counter as it was.
        song.track = static_cast<uint32_t>(++album_tracks[album]);
        song.year = static_cast<uint32_t>(1994 + (album % 12) * 2);
        song.added = DemoTime(static_cast<int>(i % 200), static_cast<int>(i % 7));
      }
      // Two minutes to just under six.
      song.length_ms = 120000 + random_() % 240000;
      // An explicit size wins, for large and small libraries alike. Only the last case, 2048 to
      // 6143 bytes, draws from the generator, so giving --song-bytes for a small library also
      // changes the choices that follow.
      const size_t bytes = options_.song_bytes != 0 ? options_.song_bytes
                           : large                  ? 256
                                                    : 2048 + random_() % 4096;
      // One song in four, on average, gets the .m4a extension.
      if (!AddItem(song, random_() % 4 == 0 ? ".m4a" : ".mp3", bytes)) {
        return false;
      }
    }
    struct Other {
      const char* title;
      const char* artist;
      const char* genre;
      int64_t media_type;
      const char* extension;
    };
    // Each media type is a single bit, while songs keep the default of 1.
    const Other others[] = {
        {"The Long Harbor", "Ines Calloway", "Drama", 1 << 8, ".m4v"},
        {"Northern Lights, Episode 1", "Fjord Pictures", "Documentary", 1 << 9, ".m4v"},
        {"Weekly Tinkering #12", "Workbench Radio", "Technology", 1 << 1, ".mp3"},
        {"The Clockmaker's Daughter", "Read by June Harlow", "Fiction", 1 << 2, ".m4b"},
    };
    for (const Other& other : others) {
      demo::LibrarySong item;
      item.title = other.title;
      item.artist = other.artist;
      item.album = other.title;
      item.genre = other.genre;
      item.media_type = other.media_type;
      // Half an hour to just under an hour.
      item.length_ms = 1800000 + random_() % 1800000;
      item.year = 2021;
      item.added = DemoTime(150, 4);
      if (!AddItem(item, other.extension, 8192)) return false;
    }
    // Two playlists that share one song; a large library has a few dozen
    // more, of tens to thousands of songs.
    std::vector<demo::LibraryPlaylist> playlists;
    for (size_t p = 0; large && p < 30; ++p) {
      demo::LibraryPlaylist list{Words(2) + " " + std::to_string(p + 1), {}};
      // Later lists can grow longer: the first has at most 20 + 39 * 4 = 176 entries, the
      // thirtieth at most 20 + 39 * 30 * 4 = 4700, both capped by the number of songs. Songs are
      // drawn independently, so one may appear twice in a list.
      const size_t length = std::min<size_t>(options_.songs, 20 + (random_() % 40) * (p + 1) * 4);
      for (size_t i = 0; i < length; ++i) list.songs.push_back(random_() % options_.songs);
      playlists.push_back(std::move(list));
    }
    // With fewer than two songs half would be 0, and half - 1 below would wrap around to a huge
    // unsigned index.
    if (options_.songs >= 2) {
      // With 40 songs half is 6: the first list holds songs 0 to 5 and the second 5 to 11, sharing
      // song 5. With 3 songs half is 1, giving 0 and then 0 to 1.
      size_t half = std::min<size_t>(options_.songs / 2, 6);
      demo::LibraryPlaylist road{"Road Trip", {}}, calm{"Evening Calm", {}};
      for (size_t i = 0; i < half; ++i) road.songs.push_back(i);
      for (size_t i = half - 1; i < std::min(options_.songs, 2 * half); ++i)
        calm.songs.push_back(i);
      playlists.push_back(road);
      playlists.push_back(calm);
    }
    return demo::MakeFolders(Path("iTunes_Control/iTunes")) &&
           demo::WriteMediaLibrary(Path("iTunes_Control/iTunes/MediaLibrary.sqlitedb"), library_,
                                   playlists);
  }

  // One ringtone carries tags, the other is written with no tags passed, so both cases are on the
  // device.
  bool WriteRingtones() {
    std::string folder = Path("iTunes_Control/Ringtones");
    demo::AudioTagValues tags;
    tags.title = "Marimba Morning";
    tags.artist = "Demo Tones";
    tags.length_ms = 18000;
    return demo::MakeFolders(folder) && demo::WriteTaggedMp4(folder + "/QWRT.m4r", tags) &&
           demo::WriteStandIn(folder + "/Old Phone.m4r", 1024, 7);
  }

  // Puts down three kinds of book: packed EPUB files, a PDF, and an EPUB left as an unpacked
  // folder. Packed ones are first laid out in scratch folders inside the device root, which must
  // be gone before the root is moved into place.
  bool WriteBooks() {
    std::string scratch = Path("book-scratch");
    bool ok = demo::MakeFolders(Path("Books/Purchases")) &&
              demo::WriteBookFolder(scratch, "A Field Guide to Clouds", "Ada Whitfield") &&
              HM_CreateEpubFromDir(scratch.c_str(),
                                   Path("Books/A Field Guide to Clouds.epub").c_str()) == 0 &&
              demo::WriteTextFile(Path("Books/Simple Bread Recipes.pdf"), MinimalPdf()) &&
              demo::WriteBookFolder(Path("Books/Purchases/8F3A2C1E-harbour.epub"), "Harbour Tales",
                                    "Imogen Reyes") &&
              demo::WriteBookFolder(scratch + "2", "Night Trains", "Pavel Orlov") &&
              HM_CreateEpubFromDir((scratch + "2").c_str(),
                                   Path("Books/Purchases/Night Trains.epub").c_str()) == 0;
    // Removal stands before ok in the chain so that it is attempted even after a failed step; a
    // failed removal also fails the whole step.
    ok = glidepath::RemoveTree(scratch) && glidepath::RemoveTree(scratch + "2") && ok;
    if (!ok) return false;
    // Times are set once all books are written. For the unpacked book this matters most, since
    // adding files to a folder changes the folder's own time.
    SetTime(Path("Books/A Field Guide to Clouds.epub"), DemoTime(20, 1));
    SetTime(Path("Books/Simple Bread Recipes.pdf"), DemoTime(45, 3));
    SetTime(Path("Books/Purchases/8F3A2C1E-harbour.epub"), DemoTime(70, 5));
    SetTime(Path("Books/Purchases/Night Trains.epub"), DemoTime(90, 2));
    // Paths in each index are relative to the folder that holds it, so purchased books are listed
    // without "Purchases/".
    return WritePlist(Path("Books/Books.plist"),
                      BookIndex({BookEntry("A Field Guide to Clouds", "Ada Whitfield", "Nature",
                                           "A Field Guide to Clouds.epub"),
                                 BookEntry("Simple Bread Recipes", "Tomas Berg", "Cooking",
                                           "Simple Bread Recipes.pdf")})) &&
           WritePlist(
               Path("Books/Purchases/Purchases.plist"),
               BookIndex(
                   {BookEntry("Harbour Tales", "Imogen Reyes", "Fiction", "8F3A2C1E-harbour.epub"),
                    BookEntry("Night Trains", "Pavel Orlov", "Travel", "Night Trains.epub")}));
  }

  // One blank page of 200 by 200 points. The objects refer to each other by number (1 catalog, 2
  // page list, 3 page), so renumbering one means changing its references too.
  static std::string MinimalPdf() {
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
           "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
           "trailer<</Root 1 0 R>>\n%%EOF\n";
  }

  // Derives each recording date from the file name, writes the audio file, and passes the
  // completed list to the recordings database.
  bool WriteMemos() {
    // Recorded when their names say (the recordings database keeps it), written
    // to the device a little later.
    std::vector<demo::Recording> memos = {{"20240312 081500.m4a", "Team meeting", 95.0},
                                          {"20240315 193000.m4a", "", 42.5},
                                          {"20240402 120000.m4a", "Guitar idea", 61.0}};
    std::string folder = Path("Recordings");
    if (!demo::MakeFolders(folder)) return false;
    int day = 71;
    // Taken by reference, because the date set here has to reach the database call after the loop.
    for (demo::Recording& memo : memos) {
      struct tm when = {};
      // strptime stops after the seconds and returns a pointer to ".m4a", so the extension does no
      // harm. A name that does not match leaves recorded at 0, and the database then omits the
      // date.
      if (strptime(memo.file.c_str(), "%Y%m%d %H%M%S", &when) != nullptr) {
        when.tm_isdst = -1;
        memo.recorded = mktime(&when);
      }
      demo::AudioTagValues tags;
      // Seconds to milliseconds: 42.5 becomes 42500.
      tags.length_ms = static_cast<uint32_t>(memo.seconds * 1000);
      if (!demo::WriteTaggedMp4(folder + "/" + memo.file, tags)) return false;
      SetTime(folder + "/" + memo.file, DemoTime(day++, 2));
    }
    return demo::WriteRecordingsDatabase(folder + "/Recordings.db", memos);
  }

  bool WritePicture(const std::string& folder, size_t index, size_t shown_number, bool synced) {
    // Pictures from index 36 on are tiny, which keeps devices with large counts quick to write.
    bool showcase = index < 36;
    bool png = index % 6 == 5;
    bool video = !synced && index == 9;
    int width = showcase ? 800 : 96, height = showcase ? 600 : 72;
    // The next three lines override the size for particular pictures: the first three camera
    // pictures are full size, the first synced one is upright, and the PNGs at 5 and 11 measure
    // 585 by 1266.
    if (index < 3 && !synced) width = 4032, height = 3024;
    if (index == 0 && synced) width = 3024, height = 4032;
    if (png && showcase && index < 12) width = 1170 / 2, height = 2532 / 2;
    char name[32];
    snprintf(name, sizeof name, "IMG_%04zu.%s", shown_number, video ? "MOV" : png ? "PNG" : "JPG");
    std::string path = folder + "/" + name;
    demo::PictureStyle style;
    // Depends on the seed option and the number alone, not on random_, so the song count does not
    // alter the pictures. Unsigned arithmetic wraps on overflow, which is fine for a seed.
    style.seed = options_.seed * 7919u + static_cast<uint32_t>(shown_number) * (synced ? 31u : 17u);
    bool ok = video ? demo::WriteStandIn(path, 16384, style.seed)
              : png ? demo::WritePng(path, width, height, style)
                    : demo::WriteJpeg(path, width, height, style);
    const time_t when = DemoTime(static_cast<int>(index % 300), static_cast<int>(index % 9));
    if (ok) SetTime(path, when);
    // The photo library knows when most camera pictures were taken: a little
    // before the file was last written.
    if (ok && !synced && index % 4 != 3) {
      // Stores the folder relative to the media area by cutting off the root and its slash,
      // leaving for instance "DCIM/100APPLE". Every fourth camera picture (index 3, 7, 11) is left
      // out and so has only its file time.
      photo_library_.push_back({folder.substr(root_.size() + 1), name, when - 3 * 3600});
    }
    return ok;
  }

  bool WritePictures() {
    // The camera takes the remainder of the division: 10 photos become 7 camera and 3 synced.
    size_t camera = options_.photos - options_.photos / 3;
    size_t synced = options_.photos / 3;
    for (size_t i = 0; i < camera; ++i) {
      // A folder holds 1000 pictures: index 999 goes to 100APPLE and index 1000 to 101APPLE.
      std::string folder = Path("DCIM/" + std::to_string(100 + i / 1000) + "APPLE");
      if (!demo::MakeFolders(folder) || !WritePicture(folder, i, i + 1, false)) return false;
    }
    for (size_t i = 0; i < synced; ++i) {
      std::string folder = Path("PhotoData/Sync/" + std::to_string(100 + i / 1000) + "SYNCD");
      if (!demo::MakeFolders(folder) || !WritePicture(folder, i, 5001 + i, true)) return false;
    }
    // The photos of a phone of today, and the library that knows them.
    demo::CameraRollShowcase showcase;
    // Camera pictures enter showcase.assets first. The same object then goes through
    // WriteCameraRollShowcase and into one photo library, whose albums refer to assets by their
    // index in that list.
    for (const demo::LibraryPhoto& photo : photo_library_) {
      demo::LibraryAsset asset;
      asset.folder = photo.folder;
      asset.file = photo.file;
      asset.taken = photo.taken;
      // The video is recognised by the extension WritePicture gave it, so the two must change
      // together.
      asset.kind = photo.file.find(".MOV") != std::string::npos ? 1 : 0;
      showcase.assets.push_back(asset);
    }
    if (!demo::WriteCameraRollShowcase(root_, "DCIM/120APPLE", 801, DemoTime(3, 2), &showcase)) {
      return false;
    }
    // Skipped items are reported but do not fail the run.
    for (const std::string& skipped : showcase.skipped) {
      fprintf(stderr, "glidepath-demo-device: left out %s\n", skipped.c_str());
    }
    // With fewer than three photos there are no synced pictures, so nothing above need have
    // created this folder.
    return demo::MakeFolders(Path("PhotoData")) &&
           demo::WritePhotoLibrary(Path("PhotoData/Photos.sqlite"), demo::PhotoSchema::kIos16,
                                   showcase.assets, showcase.albums);
  }

  // A reference, so the caller's options must outlive the device.
  const Options& options_;
  std::string root_;
  std::mt19937 random_;
  // Every stem and drawn title handed out so far, for spotting repeats.
  std::set<std::string> stems_, titles_;
  std::vector<demo::LibrarySong> library_;
  std::vector<demo::LibraryPhoto> photo_library_;
};

}  // namespace

// Exits with 2 for bad usage, 1 when the device could not be written or put in place, and 0 on
// success.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fprintf(stderr,
            "usage: glidepath-demo-device --out DIR [--songs N] [--photos N] [--seed N] "
            "[--song-bytes N]\n");
    return 2;
  }
  while (options.out.size() > 1 && options.out.back() == '/') options.out.pop_back();
  // Only a folder this tool made is ever replaced.
  if (glidepath::IsDirectory(options.out) &&
      access((options.out + "/" + kMarker).c_str(), F_OK) != 0) {
    fprintf(stderr, "glidepath-demo-device: %s exists and is not a demo device\n",
            options.out.c_str());
    return 1;
  }
  // Written aside and moved into place whole.
  std::string staging = options.out + ".new-XXXXXX";
  // mkdtemp fills in the six X characters in place, so they must stay at the end of the name.
  // Trailing slashes were cut off above, or the staging folder would land inside the target
  // instead of beside it. Being beside it lets rename move the folder without copying.
  if (mkdtemp(&staging[0]) == nullptr) {
    fprintf(stderr, "glidepath-demo-device: cannot write beside %s\n", options.out.c_str());
    return 1;
  }
  DemoDevice device(options, staging);
  if (!device.Write()) {
    fprintf(stderr, "glidepath-demo-device: writing %s failed\n", staging.c_str());
    // The target has not been touched at this point, so an existing demo device survives a failed
    // run.
    glidepath::RemoveTree(staging);
    return 1;
  }
  // rename can replace a folder only when it is empty, hence the old device is removed first. A
  // plain file at the target passes the marker check but makes rename fail here, since a folder
  // cannot replace a file.
  if ((glidepath::IsDirectory(options.out) && !glidepath::RemoveTree(options.out)) ||
      rename(staging.c_str(), options.out.c_str()) != 0) {
    fprintf(stderr, "glidepath-demo-device: cannot replace %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}
