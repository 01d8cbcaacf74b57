// SPDX-License-Identifier: GPL-3.0-or-later
// Music, movies, TV shows, podcasts, audiobooks and playlists from the media
// database. Its schema varies between system versions, so every table and
// column is probed first and a missing one reads as NULL.
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "audio_tags.h"
#include "catalog_builder.h"
#include "path_rules.h"

namespace glidepath {
namespace {

// Media-type bits the system's media framework uses.
constexpr int64_t kTypeMusic = 1 << 0;
constexpr int64_t kTypePodcast = 1 << 1;
constexpr int64_t kTypeAudiobook = 1 << 2;
constexpr int64_t kTypeAudioCourse = 1 << 3;
constexpr int64_t kTypeMovie = 1 << 8;
constexpr int64_t kTypeTvShow = 1 << 9;
constexpr int64_t kTypeVideoPodcast = 1 << 10;
constexpr int64_t kTypeMusicVideo = 1 << 11;
constexpr int64_t kTypeVideoCourse = 1 << 12;
constexpr int64_t kTypeHomeVideo = 1 << 13;

// Media-kind bits of the older library format.
constexpr int64_t kKindAudio = 0x01;
constexpr int64_t kKindMovie = 0x02;
constexpr int64_t kKindPodcast = 0x04;
constexpr int64_t kKindAudiobook = 0x08;
constexpr int64_t kKindMusicVideo = 0x20;
constexpr int64_t kKindTvShow = 0x40;

bool IsVideoExtension(const std::string& ext) {
  return ext == "m4v" || ext == "mp4" || ext == "mov" || ext == "3gp";
}

bool IsMediaExtension(const std::string& ext) {
  static const std::set<std::string> kExtensions = {"mp3", "m4a", "m4b", "m4p",  "m4v", "mp4",
                                                    "mov", "aac", "aif", "aiff", "wav", "aa",
                                                    "aax", "3gp", "caf", "flac", "m4r"};
  return kExtensions.count(ext) != 0;
}

// The last resort when the database gives no usable type, and the only guide for scanned folders.
// An unknown extension counts as music; mp4 counts as a movie, since the name cannot tell a TV
// show from one.
ClassifiedItem ByExtension(const std::string& file_name) {
  std::string ext = LowerExtension(file_name);
  if (ext == "m4r") return {MediaClass::kRingtone, false};
  if (ext == "m4b" || ext == "aa" || ext == "aax") return {MediaClass::kAudiobook, false};
  if (IsVideoExtension(ext)) return {MediaClass::kMovie, true};
  return {MediaClass::kMusic, false};
}

// Paths in the database are relative to the media area; some carry the area's
// own location in front.
std::string DevicePathOf(const std::string& folder, const std::string& name) {
  // With folder /var/mobile/Media/Podcasts and name a.mp3 the prefix goes, leaving Podcasts, and
  // the joined path is Podcasts/a.mp3. A folder given as /Podcasts matches no prefix and loses its
  // slash in the loop below.
  static const char* const kPrefixes[] = {"/private/var/mobile/Media/", "/var/mobile/Media/"};
  std::string relative = folder;
  for (const char* prefix : kPrefixes) {
    if (relative.compare(0, strlen(prefix), prefix) == 0) relative.erase(0, strlen(prefix));
  }
  while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
  return NormalizeDevicePath(JoinPath(relative, name));
}

// File name -> path of every file in the numbered music folders, for items
// whose folder the database does not say.
class MusicFileIndex {
 public:
  explicit MusicFileIndex(MediaSource& source) : source_(source) {}
  // The folders are listed on the first call, so a library whose rows all name their folder does
  // not pay for it. The pointer refers into paths_, which does not change after Build.
  const std::string* Find(const std::string& name) {
    if (!built_) Build();
    auto it = paths_.find(name);
    return it == paths_.end() ? nullptr : &it->second;
  }
  void ForEach(const std::function<void(const std::string&)>& visit) {
    if (!built_) Build();
    for (const std::string& path : ordered_) visit(path);
  }

 private:
  void Build() {
    // Set before the listing so that a failed one is not repeated for each item; the index then
    // stays empty.
    built_ = true;
    std::vector<SourceEntry> folders;
    if (!source_.List(media_paths::kMusicFolder, &folders)) return;
    for (SourceEntry& folder : folders) {
      std::string folder_path = JoinPath(media_paths::kMusicFolder, folder.name);
      if (!folder.has_stat && !source_.Stat(folder_path, &folder)) continue;
      if (folder.kind != SourceEntry::kFolder) continue;
      std::vector<SourceEntry> files;
      if (!source_.List(folder_path, &files)) continue;
      for (const SourceEntry& file : files) {
        if (file.name[0] == '.' || !IsMediaExtension(LowerExtension(file.name))) continue;
        // A file listed without attributes is let in unchecked, which saves a device call per
        // song; ScanMusicFolders stats each path itself before reading its tags.
        if (file.has_stat && file.kind != SourceEntry::kFile) continue;
        std::string path = JoinPath(folder_path, file.name);
        // emplace keeps the first path for a name: if F00 and F01 both hold AAAA.mp3, Find gives
        // the one listed first, while ordered_ holds both for ForEach.
        paths_.emplace(file.name, path);
        ordered_.push_back(path);
      }
    }
  }

  MediaSource& source_;
  bool built_ = false;
  std::unordered_map<std::string, std::string> paths_;
  std::vector<std::string> ordered_;
};

std::vector<MediaItem>* ListFor(Catalogs* catalogs, MediaClass media_class) {
  switch (media_class) {
    case MediaClass::kMusic:
      return &catalogs->music;
    case MediaClass::kMovie:
      return &catalogs->movies;
    case MediaClass::kTvShow:
      return &catalogs->tv_shows;
    case MediaClass::kPodcast:
      return &catalogs->podcasts;
    case MediaClass::kAudiobook:
      return &catalogs->audiobooks;
    case MediaClass::kRingtone:
      return nullptr;  // ringtones are read from their own folder
  }
  return nullptr;
}

// A column expression when the column exists, NULL otherwise.
struct Schema {
  std::map<std::string, std::set<std::string>> columns;
  bool Has(const std::string& table, const std::string& column) const {
    auto it = columns.find(table);
    return it != columns.end() && it->second.count(column) != 0;
  }
  std::string Column(const std::string& alias, const std::string& table,
                     const std::string& column) const {
    return Has(table, column) ? alias + "." + column : "NULL";
  }
};

Schema ProbeSchema(SqliteDb& db) {
  Schema schema;
  for (const char* table : {"item", "item_extra", "base_location", "item_artist", "album_artist",
                            "album", "genre", "container", "item_stats"}) {
    schema.columns[table] = db.Columns(table);
  }
  return schema;
}

// Adds a LEFT JOIN when both sides of it exist; the column list then reads
// from it, otherwise NULL.
void Join(const Schema& schema, const char* table, const char* alias, const char* key,
          const char* from_alias, const char* from_table, const char* value, std::string* joins,
          std::string* column) {
  // A join needs the key on both sides and the value column. For genre that gives LEFT JOIN genre
  // g ON g.genre_id = i.genre_id and the column g.genre. LEFT keeps an item that has no matching
  // genre, with NULL in its place.
  if (schema.Has(table, key) && schema.Has(from_table, key) && schema.Has(table, value)) {
    *joins += std::string(" LEFT JOIN ") + table + " " + alias + " ON " + alias + "." + key +
              " = " + from_alias + "." + key;
    *column = std::string(alias) + "." + value;
  } else {
    *column = "NULL";
  }
}

// A track number or year; anything outside a plausible range reads as unknown.
uint32_t Ordinal(int64_t value) {
  // Accepts 1 to 99999: track 7 stays 7, while 0, -1 and 100000 become 0. The range also makes the
  // narrowing to 32 bits lossless.
  return value > 0 && value < 100000 ? static_cast<uint32_t>(value) : 0;
}

struct LibraryRow {
  int64_t pid;
  MediaItem item;
  MediaClass media_class;
};

// Returns false only before the first row is added, so a caller that falls back to scanning still
// has empty rows. A query that runs but finds nothing is a success.
bool ReadItems(SqliteDb& db, const Schema& schema, MusicFileIndex& index,
               std::vector<LibraryRow>* rows) {
  if (!schema.Has("item_extra", "location")) return false;
  const bool with_item = schema.Has("item", "item_pid") && schema.Has("item_extra", "item_pid");
  std::string joins = with_item ? " LEFT JOIN item i ON i.item_pid = e.item_pid" : "";
  // Without a usable item table the query has no alias i. Erasing the table from this copy makes
  // the joins through i drop out and media_type and track_number read as NULL; columns of e still
  // go by schema.
  Schema joined = schema;
  if (!with_item) joined.columns.erase("item");
  std::string folder, artist, album_artist, album, genre;
  Join(joined, "base_location", "bl", "base_location_id", "i", "item", "path", &joins, &folder);
  Join(joined, "item_artist", "ia", "item_artist_pid", "i", "item", "item_artist", &joins, &artist);
  Join(joined, "album_artist", "aa", "album_artist_pid", "i", "item", "album_artist", &joins,
       &album_artist);
  Join(joined, "album", "al", "album_pid", "i", "item", "album", &joins, &album);
  Join(joined, "genre", "g", "genre_id", "i", "item", "genre", &joins, &genre);
  std::string added;
  Join(joined, "item_stats", "st", "item_pid", "e", "item_extra", "date_added", &joins, &added);
  // The reads below go by position: 0 to 4 are id, title, location, time and size, 5 media_kind, 6
  // media_type, 7 folder, 8 to 11 artist, album artist, album and genre, 12 track, 13 year, 14
  // date added. A column inserted in the middle shifts all that follow.
  std::string sql = "SELECT " + schema.Column("e", "item_extra", "item_pid") + ", " +
                    schema.Column("e", "item_extra", "title") + ", e.location, " +
                    schema.Column("e", "item_extra", "total_time_ms") + ", " +
                    schema.Column("e", "item_extra", "file_size") + ", " +
                    schema.Column("e", "item_extra", "media_kind") + ", " +
                    joined.Column("i", "item", "media_type") + ", " + folder + ", " + artist +
                    ", " + album_artist + ", " + album + ", " + genre + ", " +
                    joined.Column("i", "item", "track_number") + ", " +
                    schema.Column("e", "item_extra", "year") + ", " + added + " FROM item_extra e" +
                    joins + " WHERE e.location IS NOT NULL AND e.location <> ''";
  SqliteQuery query(db, sql);
  if (!query.ok()) return false;
  SqliteQuery count(db, "SELECT count(*) FROM item_extra");
  if (count.Step()) rows->reserve(static_cast<size_t>(std::max<int64_t>(0, count.Int(0))));
  while (query.Step()) {
    // Items are large: each is filled where it stays rather than moved in.
    LibraryRow& row = rows->emplace_back();
    row.pid = query.Int(0);
    std::string location = query.Text(2);
    // A known folder gives the path directly. Otherwise a plain name is looked up among the files
    // found in the music folders; anything else leaves the path empty, and the row is dropped
    // below.
    if (!query.IsNull(7) && !query.Text(7).empty()) {
      row.item.path = DevicePathOf(query.Text(7), location);
    } else if (IsPlainName(location)) {
      const std::string* found = index.Find(location);
      if (found != nullptr) row.item.path = *found;
    }
    if (row.item.path.empty()) {  // not on the device
      // row refers to the element removed here and must not be used afterwards.
      rows->pop_back();
      continue;
    }
    ClassifiedItem classified =
        ClassifyMediaItem(!query.IsNull(6), query.Int(6), !query.IsNull(5), query.Int(5), location);
    row.media_class = classified.media_class;
    row.item.video = classified.video;
    row.item.title = query.Text(1);
    if (row.item.title.empty()) row.item.title = StemOf(BaseName(location));
    row.item.time_ms = static_cast<uint64_t>(std::max<int64_t>(0, query.Int(3)));
    row.item.size = static_cast<uint64_t>(std::max<int64_t>(0, query.Int(4)));
    row.item.artist = query.Text(8);
    if (row.item.artist.empty()) row.item.artist = query.Text(9);
    row.item.album = query.Text(10);
    row.item.genre = query.Text(11);
    row.item.track = Ordinal(query.Int(12));
    row.item.year = Ordinal(query.Int(13));
    // 0 is the database's "never" as for its other dates.
    if (!query.IsNull(14) && query.Real(14) != 0) row.item.added = FromCoreDataTime(query.Real(14));
  }
  return true;
}

// The table that links playlists to items: the one with both keys.
std::string FindPlaylistLinkTable(SqliteDb& db) {
  // The usual name is tried first; otherwise the first table by name that has both keys is taken,
  // and ORDER BY makes that choice repeatable.
  std::set<std::string> usual = db.Columns("container_item");
  if (usual.count("container_pid") != 0 && usual.count("item_pid") != 0) return "container_item";
  SqliteQuery tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (tables.Step()) {
    std::string name = tables.Text(0);
    // container is the table of playlists itself, not the link. Other names go into SQL text
    // unquoted, so they must pass as identifiers.
    if (name == "container" || !IsSafeIdentifier(name)) continue;
    std::set<std::string> columns = db.Columns(name);
    if (columns.count("container_pid") != 0 && columns.count("item_pid") != 0) return name;
  }
  return std::string();
}

void ReadPlaylists(SqliteDb& db, const Schema& schema, const std::vector<LibraryRow>& rows,
                   Catalogs* catalogs) {
  if (!schema.Has("container", "container_pid") || !schema.Has("container", "name")) return;
  std::string link = FindPlaylistLinkTable(db);
  if (link.empty()) return;
  std::unordered_map<int64_t, const MediaItem*> items;
  // The pointers lead into rows, which must neither grow nor give up its items until this function
  // ends. Should two rows share a pid, the first is used.
  for (const LibraryRow& row : rows) items.emplace(row.pid, &row.item);

  // Built-in lists (the library itself, purchases ...), hidden lists and
  // folders of playlists are not the user's playlists.
  std::string where = " WHERE c.name IS NOT NULL AND c.name <> ''";
  // Each filter is added only if its column exists, since naming a missing one would make the
  // whole query fail. IFNULL lets a row with NULL through as an ordinary playlist.
  if (schema.Has("container", "distinguished_kind")) {
    where += " AND IFNULL(c.distinguished_kind, 0) = 0";
  }
  if (schema.Has("container", "is_hidden")) where += " AND IFNULL(c.is_hidden, 0) = 0";
  if (schema.Has("container", "smart_is_folder")) where += " AND IFNULL(c.smart_is_folder, 0) = 0";
  SqliteQuery containers(
      db, "SELECT c.container_pid, c.name FROM container c" + where + " ORDER BY c.container_pid");
  std::vector<std::pair<int64_t, std::string>> lists;
  while (containers.Step()) lists.emplace_back(containers.Int(0), containers.Text(1));
  if (lists.empty()) return;

  // Positions may tie, and rowid then settles the order; without a position column rowid alone
  // decides.
  std::string order = db.Columns(link).count("position") != 0 ? "position, rowid" : "rowid";
  SqliteQuery members(
      db, "SELECT item_pid FROM " + link + " WHERE container_pid = ?1 ORDER BY " + order);
  if (!members.ok()) return;
  for (const auto& list : lists) {
    ItemGroup group;
    group.name = list.second;
    // One prepared statement serves all the lists. Reset must come before the next bind, as SQLite
    // refuses to bind to a statement still in progress.
    members.Reset();
    members.BindInt(1, list.first);
    while (members.Step()) {
      // Members without a row, such as songs not on the device, are skipped, so a playlist can
      // come out shorter or even empty; it is still listed. Items are copied because a song may be
      // in several playlists and is later moved into its own list.
      auto it = items.find(members.Int(0));
      if (it != items.end()) group.items.push_back(*it->second);
    }
    catalogs->playlists.push_back(std::move(group));
  }
}

// Without a usable database the numbered music folders are read directly.
void ScanMusicFolders(DeviceFiles& files, MusicFileIndex& index, Catalogs* catalogs) {
  index.ForEach([&](const std::string& path) {
    ClassifiedItem classified = ByExtension(path);
    std::vector<MediaItem>* list = ListFor(catalogs, classified.media_class);
    SourceEntry entry;
    // Only files are read for tags: a named pipe would never answer.
    if (list == nullptr || !files.source().Stat(path, &entry) || entry.kind != SourceEntry::kFile) {
      return;
    }
    MediaItem item;
    item.path = path;
    item.size = entry.size;
    item.video = classified.video;
    item.title = StemOf(BaseName(path));
    std::string local;
    if (files.source().LocalPath(path, &local)) {
      AudioTags tags;
      if (ReadAudioTags(local, &tags)) {
        if (!tags.title.empty()) item.title = tags.title;
        item.artist = tags.artist;
        item.album = tags.album;
        item.genre = tags.genre;
        item.time_ms = tags.length_ms;
      }
    }
    list->push_back(std::move(item));
  });
}

}  // namespace

// The extension m4r overrides the database. Then media_type, media_kind and the extension are
// asked in turn, each only if the one before gave no known bit. Type 1026 has the bits 1024 and 2,
// so the video test catches it before the plain podcast test and the result is kPodcast with video
// true.
ClassifiedItem ClassifyMediaItem(bool has_media_type, int64_t media_type, bool has_media_kind,
                                 int64_t media_kind, const std::string& file_name) {
  if (LowerExtension(file_name) == "m4r") return {MediaClass::kRingtone, false};
  if (has_media_type && media_type > 0) {
    if (media_type & (kTypeVideoPodcast | kTypeVideoCourse)) return {MediaClass::kPodcast, true};
    if (media_type & (kTypePodcast | kTypeAudioCourse)) return {MediaClass::kPodcast, false};
    if (media_type & kTypeAudiobook) return {MediaClass::kAudiobook, false};
    if (media_type & kTypeTvShow) return {MediaClass::kTvShow, true};
    if (media_type & (kTypeMovie | kTypeHomeVideo)) return {MediaClass::kMovie, true};
    if (media_type & kTypeMusicVideo) return {MediaClass::kMusic, true};
    if (media_type & kTypeMusic) return {MediaClass::kMusic, false};
  }
  // Reached also when media_type holds only bits not tested above. A kind of 6, podcast plus
  // movie, gives a video podcast and 4 alone an audio one, so podcast has to be tested before
  // movie.
  if (has_media_kind && media_kind > 0) {
    if (media_kind & kKindPodcast) return {MediaClass::kPodcast, (media_kind & kKindMovie) != 0};
    if (media_kind & kKindAudiobook) return {MediaClass::kAudiobook, false};
    if (media_kind & kKindTvShow) return {MediaClass::kTvShow, true};
    if (media_kind & kKindMusicVideo) return {MediaClass::kMusic, true};
    if (media_kind & kKindMovie) return {MediaClass::kMovie, true};
    if (media_kind & kKindAudio) return {MediaClass::kMusic, false};
  }
  return ByExtension(file_name);
}

// Tries the database and falls back to the music folders when it cannot be opened or queried. A
// database that yields no rows is no reason to fall back: the lists then gain nothing.
void ReadMediaLibrary(DeviceFiles& files, Catalogs* catalogs) {
  MusicFileIndex index(files.source());
  SqliteDb db;
  std::vector<LibraryRow> rows;
  Schema schema;
  bool read = false;
  if (files.OpenDatabase(media_paths::kMediaLibrary, &db)) {
    schema = ProbeSchema(db);
    read = ReadItems(db, schema, index, &rows);
  }
  if (!read) {
    ScanMusicFolders(files, index, catalogs);
  } else {
    // Must run before the loop that moves the items out of rows, since the playlists copy from
    // them.
    ReadPlaylists(db, schema, rows, catalogs);
    std::map<std::vector<MediaItem>*, size_t> sizes;
    // Rows are counted per list first so that each list reserves its space once instead of moving
    // large items whenever it grows. Ringtones are counted under null and skipped.
    for (const LibraryRow& row : rows) ++sizes[ListFor(catalogs, row.media_class)];
    for (const auto& size : sizes) {
      if (size.first != nullptr) size.first->reserve(size.first->size() + size.second);
    }
    for (LibraryRow& row : rows) {
      std::vector<MediaItem>* list = ListFor(catalogs, row.media_class);
      if (list != nullptr) list->push_back(std::move(row.item));
    }
  }
  for (auto* list : {&catalogs->music, &catalogs->movies, &catalogs->tv_shows, &catalogs->podcasts,
                     &catalogs->audiobooks}) {
    SortByTitle(list);
  }
}

}  // namespace glidepath
