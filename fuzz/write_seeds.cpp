// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed inputs: small valid examples of what each
// parser reads, made here rather than taken from elsewhere.
// Usage: write_seeds OUTPUT_FOLDER SKIN_FILE URL_FILE
#include <plist/plist.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "picture_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Builds small inputs in memory and stores them in folders named after their targets, below the
// output folder held here. The group functions encode property lists, database descriptions, texts
// and pictures, then hand the bytes to Seed, which reads this variable, so main has to set it
// first. The skin and URL seeds are copies of files named on the command line.
fs::path gOutput;

// The bytes of a literal, NUL bytes inside it included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's closing NUL, which is dropped. Passing the length keeps what follows an
  // inner NUL: the version pair below has N = 13 and gives 12 bytes, not just the first five.
  return std::string(literal, N - 1);
}

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(gOutput / target);
  // An existing seed of the same name is replaced whole, so names within one target must differ.
  std::ofstream out(gOutput / target / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Property lists as a device has them: a book index and a device description.
plist_t BookIndex() {
  plist_t root = plist_new_dict();
  plist_t books = plist_new_array();
  for (const char* name : {"One", "Two"}) {
    plist_t book = plist_new_dict();
    // The dictionary takes over each value put in it, as the array does each book, so freeing the
    // root later releases the whole tree.
    plist_dict_set_item(book, "Path", plist_new_string((std::string(name) + ".epub").c_str()));
    plist_dict_set_item(book, "Name", plist_new_string(name));
    plist_dict_set_item(book, "Artist", plist_new_string("Author"));
    plist_dict_set_item(book, "Size", plist_new_uint(123456));
    plist_array_append_item(books, book);
  }
  plist_dict_set_item(root, "Books", books);
  return root;
}

plist_t DeviceDescription() {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "DeviceName", plist_new_string("Phone"));
  plist_dict_set_item(root, "ProductVersion", plist_new_string("17.5"));
  plist_dict_set_item(root, "TotalDataCapacity", plist_new_uint(64000000000ull));
  plist_dict_set_item(root, "Locked", plist_new_bool(0));
  plist_dict_set_item(root, "Data", plist_new_data("\1\2\3", 3));
  plist_dict_set_item(root, "Ratio", plist_new_real(0.5));
  return root;
}

void PlistSeeds() {
  int n = 0;
  for (plist_t (*make)() : {BookIndex, DeviceDescription}) {
    plist_t root = make();
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    Seed("plist_binary", "seed" + std::to_string(n), std::string(bytes, length));
    // Seed has its own copy by now. The buffer goes back to libplist before the XML call reuses
    // the pointer, or the binary form would leak.
    plist_to_bin_free(bytes);
    plist_to_xml(root, &bytes, &length);
    Seed("plist_xml", "seed" + std::to_string(n), std::string(bytes, length));
    plist_to_xml_free(bytes);
    plist_free(root);
    ++n;
  }
}

// The catalogue target's input: tables and rows in the form it reads them
// (see catalog_fuzz.cpp), then device file names.
class DatabaseInput {
 public:
  // These values only choose a branch in Add; the tags written to the input are 0, 2 and 4.
  enum Type { kNull, kInt, kText };
  struct Value {
    Type type;
    int64_t number;
    std::string text;
  };
  static Value Int(int64_t n) { return {kInt, n, {}}; }
  static Value Text(const std::string& t) { return {kText, 0, t}; }
  static Value Null() { return {kNull, 0, {}}; }

  // The count is written once and not adjusted later, so it must equal the number of Table and
  // View calls that follow: six for the media library below.
  explicit DatabaseInput(int tables) { bytes_ += static_cast<char>(tables); }
  // `table` and `columns` are positions in the target's name lists.
  void Table(int table, std::initializer_list<int> columns,
             std::initializer_list<std::initializer_list<Value>> rows) {
    bytes_ += static_cast<char>(table);
    bytes_ += '\0';  // a table, not a view
    // Stored as one less than the count, so five columns are written as 4. An empty list would
    // wrap round to 255.
    bytes_ += static_cast<char>(columns.size() - 1);
    for (int column : columns) {
      bytes_ += static_cast<char>(column);
      bytes_ += '\0';  // no declared type
    }
    // The number of rows is written but not their lengths, so each row needs one value per column;
    // a short row would shift everything after it.
    bytes_ += static_cast<char>(rows.size());
    for (const auto& row : rows) {
      for (const Value& value : row) Add(value);
    }
  }
  void View(int table) {
    bytes_ += static_cast<char>(table);
    bytes_ += '\7';
  }
  void File(const std::string& path) {
    // The length has one byte, so 255 is the longest path that fits; a length of 300 would be
    // written as 44.
    bytes_ += static_cast<char>(path.size());
    bytes_ += path;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  void Add(const Value& value) {
    if (value.type == kNull) {
      bytes_ += '\0';
    } else if (value.type == kInt) {
      bytes_ += '\2';
      // Eight bytes, highest first: 256 becomes six zero bytes, then 1, then 0. The shift is on
      // the unsigned value, and -1 becomes eight bytes of 255.
      for (int shift = 56; shift >= 0; shift -= 8) {
        bytes_ += static_cast<char>(static_cast<uint64_t>(value.number) >> shift);
      }
    } else {
      bytes_ += '\4';
      bytes_ += static_cast<char>(value.text.size());
      bytes_ += value.text;
    }
  }
  std::string bytes_;
};

void CatalogSeeds() {
  using V = DatabaseInput;
  // Positions in catalog_fuzz.cpp's lists.
  enum {
    // The order matters because these values are written as positions: kItem is 0 and kZRecording
    // is 13. A name inserted in the middle moves all those after it.
    kItem,
    kItemExtra,
    kBaseLocation,
    kItemArtist,
    kAlbumArtist,
    kAlbum,
    kGenre,
    kContainer,
    kContainerItem,
    kContainerItems,
    kZAsset,
    kZGenericAsset,
    kZAdditional,
    kZRecording
  };
  enum {
    cItemPid,
    cTitle,
    cLocation,
    cTotalTime,
    cFileSize,
    cMediaKind,
    cMediaType,
    cBaseLocationId,
    cPath,
    cItemArtistPid,
    cItemArtist,
    cAlbumArtistPid,
    cAlbumArtist,
    cAlbumPid,
    cAlbum,
    cGenreId,
    cGenre,
    cContainerPid,
    cName,
    cDistinguished,
    cHidden,
    cSmartFolder,
    cPosition,
    cZPk,
    cZDirectory,
    cZFilename,
    cZDateCreated,
    cZAdditionalAttributes,
    cZOriginalFileSize,
    cZPath,
    cZCustomLabel,
    cZDuration
  };

  DatabaseInput library(6);
  library.Table(kItemExtra, {cItemPid, cTitle, cLocation, cTotalTime, cFileSize},
                {{V::Int(1), V::Text("Song"), V::Text("song.mp3"), V::Int(200000), V::Int(4000)},
                 {V::Int(2), V::Text("Film"), V::Text("film.m4v"), V::Int(9000), V::Null()}});
  // Item 1 refers to location 7 and item 2 to location 8, so their folders come from the next
  // table, one path relative and one absolute.
  library.Table(kItem, {cItemPid, cBaseLocationId, cMediaType, cItemArtistPid},
                {{V::Int(1), V::Int(7), V::Int(1), V::Int(3)},
                 {V::Int(2), V::Int(8), V::Int(0x100), V::Int(3)}});
  library.Table(kBaseLocation, {cBaseLocationId, cPath},
                {{V::Int(7), V::Text("iTunes_Control/Music/F00")},
                 {V::Int(8), V::Text("/var/mobile/Media/iTunes_Control/Music/F01")}});
  library.Table(kItemArtist, {cItemArtistPid, cItemArtist}, {{V::Int(3), V::Text("Band")}});
  library.Table(kContainer, {cContainerPid, cName, cDistinguished},
                {{V::Int(10), V::Text("Mix"), V::Int(0)}, {V::Int(11), V::Text("All"), V::Int(4)}});
  // The playlist runs against the item numbers: item 2 is at position 0 and item 1 at position 1.
  library.Table(kContainerItem, {cContainerPid, cItemPid, cPosition},
                {{V::Int(10), V::Int(2), V::Int(0)}, {V::Int(10), V::Int(1), V::Int(1)}});
  library.File("iTunes_Control/Music/F00/other.m4a");
  Seed("catalog", "media-library", library.bytes());

  DatabaseInput pictures(2);
  pictures.Table(
      kZAsset, {cZDirectory, cZFilename, cZDateCreated, cZAdditionalAttributes},
      {{V::Text("DCIM/100APPLE"), V::Text("IMG_0001.JPG"), V::Int(700000000), V::Int(1)}});
  pictures.Table(kZRecording, {cZPath, cZCustomLabel, cZDuration},
                 {{V::Text("Recordings/memo.m4a"), V::Text("Meeting"), V::Int(61)}});
  Seed("catalog", "pictures-and-memos", pictures.bytes());

  DatabaseInput view(2);
  view.Table(kZGenericAsset, {cItemPid, cLocation}, {{V::Int(1), V::Text("song.mp3")}});
  view.View(kItemExtra);
  Seed("catalog", "view-for-table", view.bytes());
}

void PhotoSeeds() {
  using V = DatabaseInput;
  // Positions in photos_fuzz.cpp's lists.
  enum { kZAsset, kZGenericAsset, kZGenericAlbum, kZ26Assets, kZ28Assets, kZAdditional };
  enum {
    // These follow kColumns in photos_fuzz.cpp by position: c28Albums is 16, where that list has
    // Z_28ALBUMS.
    cPk,
    cDirectory,
    cFilename,
    cDateCreated,
    cKind,
    cSubtype,
    cDuration,
    cFavorite,
    cHidden,
    cTrashed,
    cAdditional,
    cOriginalSize,
    cTitle,
    c26Albums,
    c34Assets,
    cFok34Assets,
    c28Albums,
    c3Assets,
    cFok3Assets
  };
  // The assets differ in state: 7 is a favourite with a subtype, 8 is hidden, 9 is a video in the
  // trash and 10 is none of these. The target adds files for the first three, so 10 names a file
  // the device does not have.
  const std::initializer_list<std::initializer_list<V::Value>> assets = {
      {V::Int(7), V::Text("DCIM/100APPLE"), V::Text("IMG_0001.HEIC"), V::Int(700000000), V::Int(0),
       V::Int(2), V::Int(0), V::Int(1), V::Int(0), V::Int(0)},
      {V::Int(8), V::Text("DCIM/100APPLE"), V::Text("IMG_0002.JPG"), V::Int(700000100), V::Int(0),
       V::Int(0), V::Int(0), V::Int(0), V::Int(1), V::Int(0)},
      {V::Int(9), V::Text("DCIM/100APPLE"), V::Text("IMG_0003.mov"), V::Int(700000200), V::Int(1),
       V::Int(0), V::Int(12), V::Int(0), V::Int(0), V::Int(1)},
      {V::Int(10), V::Text("DCIM/100APPLE"), V::Text("IMG_0004.HEIC"), V::Int(700000300), V::Int(0),
       V::Int(0), V::Int(0), V::Int(0), V::Int(0), V::Int(0)}};
  const std::initializer_list<int> asset_columns = {cPk,     cDirectory, cFilename, cDateCreated,
                                                    cKind,   cSubtype,   cDuration, cFavorite,
                                                    cHidden, cTrashed};
  DatabaseInput ios13(3);
  ios13.Table(kZGenericAsset, asset_columns, assets);
  ios13.Table(kZGenericAlbum, {cPk, cKind, cTitle}, {{V::Int(20), V::Int(2), V::Text("Trip")}});
  // The order column puts hidden asset 8 first and asset 7 second, the reverse of their keys.
  ios13.Table(kZ26Assets, {c26Albums, c34Assets, cFok34Assets},
              {{V::Int(20), V::Int(8), V::Int(1)}, {V::Int(20), V::Int(7), V::Int(2)}});
  Seed("photos", "ios13", ios13.bytes());
  DatabaseInput ios16(3);
  ios16.Table(kZAsset, asset_columns, assets);
  // Two albums share a title and differ by key; the second holds only asset 9, which is in the
  // trash.
  ios16.Table(kZGenericAlbum, {cPk, cKind, cTitle},
              {{V::Int(20), V::Int(2), V::Text("Trip")}, {V::Int(21), V::Int(2), V::Text("Trip")}});
  ios16.Table(kZ28Assets, {c28Albums, c3Assets, cFok3Assets},
              {{V::Int(20), V::Int(10), V::Int(1)}, {V::Int(21), V::Int(9), V::Int(1)}});
  Seed("photos", "ios16", ios16.bytes());
  DatabaseInput hostile(2);
  // The first folder climbs out of the media area, and the hidden column holds text and -1 where
  // the other seeds have 0 or 1. The view then repeats this table's name.
  hostile.Table(kZAsset, {cDirectory, cFilename, cHidden},
                {{V::Text("../../etc"), V::Text("passwd"), V::Text("yes")},
                 {V::Text("DCIM/100APPLE"), V::Text("IMG_0001.HEIC"), V::Int(-1)}});
  hostile.View(kZAsset);
  hostile.File("DCIM/100APPLE/IMG_0001.mov");
  Seed("photos", "hostile", hostile.bytes());
}

void TextSeeds(const char* skin, const char* url) {
  Seed("skin", "face.xml", FileBytes(skin));
  Seed("url", "option.cfg", FileBytes(url));
  Seed("options", "saved",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
       "<key>select-folder</key><true/><key>show-finished</key><false/>"
       "<key>copy-rule</key><integer>2</integer>"
       "<key>music-path</key><string>/home/user/Music</string></dict></plist>\n");
  Seed("version", "record",
       "<?xml version=\"1.0\"?><v><p a=\"Ardentix Glidepath\" b=\"2.3.0\"/>"
       "<p a=\"Other\" b=\"1.0\"/></v>");
  // The literal is split because \0 directly before the digit 2 would be read as one octal escape.
  // By number 2.2.5 comes first, as text 2.10.1 does.
  Seed("version", "pair",
       Bytes("2.2.5\0"
             "2.10.1"));
  for (const char* code : {"58", " 89\n", "-47", "99999999999", "x"}) {
    // The name ends in the sum of the first two characters, or 0 for a single one: 58 gives 53 +
    // 56, so code109, and x gives code0. The five results differ, so no seed overwrites another.
    Seed("language", std::string("code") + std::to_string(code[1] == 0 ? 0 : code[0] + code[1]),
         code);
  }
  Seed("names", "song", Bytes("\0Song\0iTunes_Control/Music/F00/ABCD.mp3\0Playlist"));
  Seed("names", "dots", Bytes("\2..\0a\\..\\b.epub\0."));
  // Title and collection name exceed the 255 bytes a name may have, and the extension alone has
  // 40.
  Seed("names", "long",
       "\2" + std::string(300, 'x') + '\0' + "f." + std::string(40, 'e') + '\0' +
           std::string(300, '/'));
}

void PictureSeeds() {
  using namespace picture_test;
  const std::string plain = Jpeg(Banded(64, 48), 80);
  Seed("jpeg_eighth", "plain", plain);
  JpegOptions grey;
  grey.grey = true;
  Seed("jpeg_eighth", "grey", EncodeJpegWith(Banded(40, 24), grey));
  JpegOptions restarts;
  restarts.restart_interval = 2;
  restarts.luma_v = 1;
  Seed("jpeg_eighth", "restarts", EncodeJpegWith(Banded(48, 32), restarts));
  Exif exif;
  exif.orientation = 6;
  exif.thumbnail = Jpeg(Banded(16, 12), 60);
  Seed("exif", "little-endian", WithExif(plain, exif));
  // The same object is changed, so the thumbnail stays and the two seeds differ in byte order and
  // orientation.
  exif.big_endian = true;
  exif.orientation = 3;
  Seed("exif", "big-endian", WithExif(plain, exif));
  Seed("exif", "tiff", Tiff(Banded(8, 6)));
  // For heif-enc, which the build runs on it.
  std::ofstream(gOutput / "heif-source.jpg", std::ios::binary) << Jpeg(Banded(48, 32), 80);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_seeds OUTPUT_FOLDER SKIN_FILE URL_FILE\n");
    return 2;
  }
  // Seed builds its paths from this. PictureSeeds also writes one file straight into the folder,
  // which the seeds before it have created.
  gOutput = argv[1];
  PlistSeeds();
  CatalogSeeds();
  PhotoSeeds();
  TextSeeds(argv[2], argv[3]);
  PictureSeeds();
  return 0;
}
