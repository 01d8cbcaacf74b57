// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue builder over a device whose databases are built from the
// input: tables (or views) named from the names the builder looks for, or
// others, with columns and typed rows taken from the bytes, so that the
// builder's row code is reached rather than SQLite's header checks. The
// device's folders hold a few files, and names from the input beside them.
//
// Input: a table count, then per table a name, a kind, columns and rows;
// whatever follows names device files.
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog.h"
#include "catalog_builder.h"
#include "device_fuzz_support.h"
#include "fuzz_support.h"
#include "path_rules.h"

namespace {

using fuzz::ByteReader;
using fuzz::Check;
using namespace glidepath;

const char* const kTables[] = {"item",
                               "item_extra",
                               "base_location",
                               "item_artist",
                               "album_artist",
                               "album",
                               "genre",
                               "container",
                               "container_item",
                               "container_items",
                               "ZASSET",
                               "ZGENERICASSET",
                               "ZADDITIONALASSETATTRIBUTES",
                               "ZRECORDING"};
const char* const kColumns[] = {"item_pid",
                                "title",
                                "location",
                                "total_time_ms",
                                "file_size",
                                "media_kind",
                                "media_type",
                                "base_location_id",
                                "path",
                                "item_artist_pid",
                                "item_artist",
                                "album_artist_pid",
                                "album_artist",
                                "album_pid",
                                "album",
                                "genre_id",
                                "genre",
                                "container_pid",
                                "name",
                                "distinguished_kind",
                                "is_hidden",
                                "smart_is_folder",
                                "position",
                                "Z_PK",
                                "ZDIRECTORY",
                                "ZFILENAME",
                                "ZDATECREATED",
                                "ZADDITIONALATTRIBUTES",
                                "ZORIGINALFILESIZE",
                                "ZPATH",
                                "ZCUSTOMLABEL",
                                "ZDURATION"};

void CheckItems(const std::vector<MediaItem>& items) {
  for (const MediaItem& item : items) {
    Check(fuzz::IsNormalRelativePath(item.path), "catalogue path " + item.path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::MakeTempFolder(true);
  const std::string database = folder + "/media.sqlitedb";
  ByteReader in(data, size);
  fuzz::BuildDatabase(in, database, fuzz::Names(kTables), fuzz::Names(kColumns));
  fuzz::FuzzDeviceFiles files(database);
  fuzz::MemorySource& source = files.memory();
  for (const char* path :
       {"iTunes_Control/Music/F00/song.mp3", "iTunes_Control/Music/F01/film.m4v",
        "iTunes_Control/Ringtones/tone.m4r", "DCIM/100APPLE/IMG_0001.JPG",
        "PhotoData/Sync/100SYNCD/IMG_0002.HEIC", "Recordings/memo.m4a", "Books/book.epub"}) {
    source.AddFile(path);
  }
  while (!in.empty()) source.AddFile(in.Text(64));

  Catalogs catalogs = BuildCatalogs(files);
  for (const auto* list : {&catalogs.music, &catalogs.movies, &catalogs.tv_shows,
                           &catalogs.podcasts, &catalogs.audiobooks, &catalogs.ringtones,
                           &catalogs.voice_memos, &catalogs.camera_roll, &catalogs.photos}) {
    CheckItems(*list);
  }
  for (const auto* groups : {&catalogs.books, &catalogs.playlists}) {
    for (const ItemGroup& group : *groups) CheckItems(group.items);
  }
  SumUsage(catalogs);
  for (int category = 0; category <= static_cast<int>(Category::kPhotos); ++category) {
    plist_free(CatalogToPlist(catalogs, static_cast<Category>(category), 0, 0));
    plist_free(CatalogToPlist(catalogs, static_cast<Category>(category), 1, 2));
  }
  return 0;
}
