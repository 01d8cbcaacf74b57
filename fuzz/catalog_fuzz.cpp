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
const char* const kTypes[] = {"", "INTEGER", "TEXT", "REAL", "BLOB"};
// Values that steer the builder: media-type and media-kind bits, keys.
const int64_t kSmallValues[] = {0, 1, 2, 4, 8, 0x20, 0x40, 0x100, 0x200, 0x400, 0x800, -1};
constexpr size_t kTableCount = sizeof kTables / sizeof kTables[0];
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '\0') continue;
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string NameFrom(ByteReader& in, const char* const* names, size_t count) {
  uint8_t pick = in.Byte();
  if (pick < count * 7) return names[pick % count];
  return in.Text(24);  // any name, even one that is not an identifier
}

void BindValue(ByteReader& in, sqlite3_stmt* insert, int index) {
  switch (in.Byte() % 6) {
    case 0:
      sqlite3_bind_null(insert, index);
      break;
    case 1:
      sqlite3_bind_int64(insert, index, kSmallValues[in.Byte() % 12]);
      break;
    case 2:
      sqlite3_bind_int64(insert, index, static_cast<int64_t>(in.Bytes(8)));
      break;
    case 3: {
      uint64_t bits = in.Bytes(8);
      double value;
      static_assert(sizeof value == sizeof bits, "a double is eight bytes");
      std::memcpy(&value, &bits, sizeof value);
      sqlite3_bind_double(insert, index, value);
      break;
    }
    case 4: {
      std::string text = in.Text(64);
      sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      break;
    }
    default: {
      std::string blob = in.Text(16);
      sqlite3_bind_blob(insert, index, blob.data(), static_cast<int>(blob.size()),
                        SQLITE_TRANSIENT);
      break;
    }
  }
}

// Builds the database at `path` from the front of the input.
void BuildDatabase(ByteReader& in, const std::string& path) {
  unlink(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fuzz::Fail("cannot create " + path);
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr,
               nullptr);
  std::vector<std::string> made;
  const int tables = in.Byte() % 8;
  for (int t = 0; t < tables; ++t) {
    const std::string table = Quoted(NameFrom(in, kTables, kTableCount));
    const uint8_t kind = in.Byte();
    if (kind % 8 == 7 && !made.empty()) {
      // A view in a table's place, over a table made before it.
      sqlite3_exec(
          db,
          ("CREATE VIEW " + table + " AS SELECT * FROM " + made[kind / 8 % made.size()]).c_str(),
          nullptr, nullptr, nullptr);
      continue;
    }
    const int columns = in.Byte() % 8 + 1;
    std::string create = "CREATE TABLE " + table + " (",
                insert = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) {
      create += (c ? ", " : "") + Quoted(NameFrom(in, kColumns, kColumnCount)) + " " +
                kTypes[in.Byte() % 5];
      insert += c ? ", ?" : "?";
    }
    if (sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) continue;
    made.push_back(table);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      continue;
    }
    const int rows = in.Byte() % 24;
    for (int r = 0; r < rows; ++r) {
      for (int c = 1; c <= columns; ++c) BindValue(in, statement, c);
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A device's media area in memory: folders and files by path.
class MemorySource : public MediaSource {
 public:
  void AddFile(const std::string& path) {
    std::string normal = NormalizeDevicePath(path);
    if (normal.empty()) return;
    files_.insert(normal);
    for (size_t slash = normal.find('/'); slash != std::string::npos;
         slash = normal.find('/', slash + 1)) {
      folders_.insert(normal.substr(0, slash));
    }
  }
  bool List(const std::string& folder, std::vector<SourceEntry>* entries) override {
    entries->clear();
    if (!folder.empty() && folders_.count(folder) == 0) return false;
    const std::string prefix = folder.empty() ? folder : folder + "/";
    std::set<std::string> names;
    for (const std::set<std::string>* paths : {&files_, &folders_}) {
      for (const std::string& path : *paths) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = path.substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) names.insert(rest);
      }
    }
    for (const std::string& name : names) {
      SourceEntry entry;
      entry.name = name;
      Stat(prefix + name, &entry);
      entry.has_stat = name.size() % 2 == 0;  // listings over USB come without sizes
      entries->push_back(entry);
    }
    return true;
  }
  bool Stat(const std::string& path, SourceEntry* entry) override {
    std::string normal = NormalizeDevicePath(path);
    if (normal.empty() || normal != path) return false;
    entry->has_stat = true;
    entry->size = path.size() * 1000;
    entry->mtime = 1700000000;
    if (files_.count(path) != 0) {
      entry->kind = SourceEntry::kFile;
    } else if (folders_.count(path) != 0) {
      entry->kind = SourceEntry::kFolder;
    } else {
      return false;
    }
    return true;
  }
  std::unique_ptr<SourceFile> Open(const std::string&) override { return nullptr; }
  bool LocalPath(const std::string&, std::string*) override { return false; }

 private:
  std::set<std::string> files_, folders_;
};

class FuzzDeviceFiles : public DeviceFiles {
 public:
  explicit FuzzDeviceFiles(std::string database) : database_(std::move(database)) {}
  MediaSource& source() override { return source_; }
  bool OpenDatabase(const std::string&, SqliteDb* db) override { return db->Open(database_, true); }
  std::string FetchLocal(const std::string&) override { return std::string(); }
  void ReleaseLocal(const std::string&) override {}
  MemorySource& memory() { return source_; }

 private:
  std::string database_;
  MemorySource source_;
};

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
  BuildDatabase(in, database);
  FuzzDeviceFiles files(database);
  MemorySource& source = files.memory();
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
