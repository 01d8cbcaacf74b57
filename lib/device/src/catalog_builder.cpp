// SPDX-License-Identifier: GPL-3.0-or-later
// Books, pictures, voice memos and ringtones come from their folders (with the
// databases beside them only adding dates, labels and lengths); the media
// database part is in media_library.cpp.
#include "catalog_builder.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "audio_tags.h"
#include "path_rules.h"
#include "plist_values.h"

namespace glidepath {

// Fills the catalogues of one device: BuildCatalogs runs the readers in turn over the same
// DeviceFiles, all adding to one Catalogs. The folder readers here list a folder, filter by name
// and stat what the listing left without one. Details then come from an index, the memo database
// or the file's own tags, with the file name as the fallback title. These readers return nothing,
// so a folder, index or database that cannot be read shows only as fewer entries or details.
bool StatIfNeeded(MediaSource& source, const std::string& path, SourceEntry* entry) {
  return entry->has_stat || source.Stat(path, entry);
}

namespace {

constexpr size_t kIndexFileLimit = 16u << 20;

// The index files are tried in order, and null fills an unused place.
struct BookCollection {
  const char* name;
  const char* folder;
  const char* index_files[2];
};

const BookCollection kBookCollections[] = {
    {"Books", "Books", {"Books/Books.plist", "Books/Sync/Books.plist"}},
    {"Purchases", "Books/Purchases", {"Books/Purchases/Purchases.plist", nullptr}},
    {"Managed", "Books/Managed", {"Books/Managed/Managed.plist", nullptr}},
};

// The name alone decides. The kind is tested separately, and a folder with such a name passes too,
// as a book may be a folder of files.
bool IsBookName(const std::string& name) {
  std::string ext = LowerExtension(name);
  return ext == "epub" || ext == "pdf" || ext == "ibooks";
}

// The title is only a first choice, which an index may replace. The size stays 0, and the book's
// property list has no key for it.
MediaItem MakeBook(const std::string& path, const SourceEntry& entry) {
  MediaItem book;
  book.path = path;
  book.title = StemOf(BaseName(path));
  book.date = FormatLocalTime(static_cast<std::time_t>(entry.mtime));
  return book;
}

void ReadBookCollection(MediaSource& source, const BookCollection& collection, ItemGroup* group) {
  // Paths taken from the index, so that the folder pass below does not list the same book again;
  // it also drops repeats within the index.
  std::set<std::string> seen;
  // The collection's index names the books and their authors.
  for (const char* index_file : collection.index_files) {
    if (index_file == nullptr) continue;
    PlistHandle index(ReadDevicePlist(source, index_file, kIndexFileLimit));
    plist_t books = DictItem(index.get(), "Books");
    if (books == nullptr || plist_get_node_type(books) != PLIST_ARRAY) continue;
    for (uint32_t i = 0; i < plist_array_get_size(books); ++i) {
      plist_t entry_dict = plist_array_get_item(books, i);
      std::string relative = DictString(entry_dict, "Path");
      // An empty or absolute path becomes "" and is skipped below, as is one that
      // NormalizeDevicePath turns into "".
      std::string path = relative.empty() || relative[0] == '/'
                             ? std::string()
                             : NormalizeDevicePath(JoinPath(collection.folder, relative));
      SourceEntry entry;
      // The tests that need no device come first, so only a new, usable path costs a Stat. An
      // indexed book that is no longer there is dropped here.
      if (path.empty() || seen.count(path) != 0 || !source.Stat(path, &entry)) continue;
      if (entry.kind == SourceEntry::kOther) continue;
      MediaItem book = MakeBook(path, entry);
      std::string title = DictString(entry_dict, "Name");
      // Without a name in the index, the title from the file name stays.
      if (!title.empty()) book.title = title;
      book.artist = DictString(entry_dict, "Artist");
      book.genre = DictString(entry_dict, "Genre");
      seen.insert(path);
      group->items.push_back(std::move(book));
    }
    // The first index with a "Books" array is the only one used, even if that array is empty; the
    // `continue` above moves on from one that is missing or has another form.
    break;
  }
  // Books the index does not know are listed under their file names.
  std::vector<SourceEntry> entries;
  if (source.List(collection.folder, &entries)) {
    for (SourceEntry& entry : entries) {
      // The folders Books/Purchases and Books/Managed lie inside Books, but their names have no
      // book extension, so they are not taken for books there.
      if (entry.name[0] == '.' || !IsBookName(entry.name)) continue;
      std::string path = JoinPath(collection.folder, entry.name);
      if (seen.count(path) != 0 || !StatIfNeeded(source, path, &entry)) continue;
      if (entry.kind == SourceEntry::kOther) continue;
      group->items.push_back(MakeBook(path, entry));
    }
  }
  SortByTitle(&group->items);
}

bool IsRecordingName(const std::string& name) {
  static const std::set<std::string> kExtensions = {"m4a", "qta", "wav", "aac",
                                                    "mp3", "caf", "amr"};
  return kExtensions.count(LowerExtension(name)) != 0;
}

struct MemoFacts {
  std::string label;
  uint64_t duration_ms = 0;
  int64_t recorded = 0;  // Unix time, 0 when unknown
};

// Maps a recording's file name, without its folder, to what the database says of it. The map is
// empty when the database or its path column is missing, and ReadVoiceMemos then falls back on
// tags.
std::unordered_map<std::string, MemoFacts> ReadMemoTable(DeviceFiles& files) {
  std::unordered_map<std::string, MemoFacts> table;
  SqliteDb db;
  if (!files.OpenDatabase(media_paths::kRecordingsDatabase, &db)) return table;
  std::set<std::string> columns = db.Columns("ZRECORDING");
  if (columns.count("ZPATH") == 0) return table;
  // A column this database lacks is selected as NULL, so the positions read below stay the same:
  // without ZDATE, column 3 is still there and IsNull(3) is true.
  std::string label = columns.count("ZCUSTOMLABEL") != 0 ? "ZCUSTOMLABEL" : "NULL";
  std::string duration = columns.count("ZDURATION") != 0 ? "ZDURATION" : "NULL";
  std::string date = columns.count("ZDATE") != 0 ? "ZDATE" : "NULL";
  SqliteQuery query(db,
                    "SELECT ZPATH, " + label + ", " + duration + ", " + date + " FROM ZRECORDING");
  while (query.Step()) {
    MemoFacts facts;
    facts.label = query.Text(1);
    if (!query.IsNull(2)) facts.duration_ms = SecondsToMilliseconds(query.Real(2));
    // A stored 0 counts as unknown; converted, it would pass for a real moment.
    if (!query.IsNull(3) && query.Real(3) != 0) facts.recorded = FromCoreDataTime(query.Real(3));
    // If two rows have the same file name, the later one wins.
    table[BaseName(query.Text(0))] = facts;
  }
  return table;
}

// Lists the files of one folder that `accept` takes, with their sizes.
std::vector<std::pair<std::string, SourceEntry>> FilesIn(
    MediaSource& source, const char* folder,
    const std::function<bool(const std::string&)>& accept) {
  std::vector<std::pair<std::string, SourceEntry>> found;
  std::vector<SourceEntry> entries;
  if (!source.List(folder, &entries)) return found;
  for (SourceEntry& entry : entries) {
    if (entry.name[0] == '.' || !accept(entry.name)) continue;
    std::string path = JoinPath(folder, entry.name);
    // A folder is dropped even when its name has an accepted extension.
    if (!StatIfNeeded(source, path, &entry) || entry.kind != SourceEntry::kFile) continue;
    found.emplace_back(path, entry);
  }
  return found;
}

// The local file is released whether or not its tags could be read. That must come after the
// reading, and `tags` holds its own copies of the text.
bool TagsOf(DeviceFiles& files, const std::string& path, AudioTags* tags) {
  std::string local = files.FetchLocal(path);
  if (local.empty()) return false;
  bool read = ReadAudioTags(local, tags);
  files.ReleaseLocal(local);
  return read;
}

}  // namespace

void ReadBooks(DeviceFiles& files, Catalogs* catalogs) {
  for (const BookCollection& collection : kBookCollections) {
    ItemGroup group;
    group.name = collection.name;
    ReadBookCollection(files.source(), collection, &group);
    // A collection without books is left out, so no empty group reaches the list.
    if (!group.items.empty()) catalogs->books.push_back(std::move(group));
  }
}

void ReadVoiceMemos(DeviceFiles& files, Catalogs* catalogs) {
  auto table = ReadMemoTable(files);
  for (auto& file : FilesIn(files.source(), media_paths::kRecordingFolder, IsRecordingName)) {
    MediaItem memo;
    memo.path = file.first;
    memo.size = file.second.size;
    memo.title = StemOf(file.second.name);
    auto known = table.find(file.second.name);
    // A row in the database is taken as it stands, even with an empty label. Tags are read only
    // for files without a row, since that needs the file fetched first; `added` then stays 0 and
    // its key is left out.
    if (known != table.end()) {
      memo.name = known->second.label;
      memo.time_ms = known->second.duration_ms;
      memo.added = known->second.recorded;
    } else {
      AudioTags tags;
      if (TagsOf(files, memo.path, &tags)) {
        memo.name = tags.title;
        memo.time_ms = tags.length_ms;
      }
    }
    catalogs->voice_memos.push_back(std::move(memo));
  }
}

void ReadRingtones(DeviceFiles& files, Catalogs* catalogs) {
  auto is_ringtone = [](const std::string& name) {
    std::string ext = LowerExtension(name);
    return ext == "m4r" || ext == "m4a";
  };
  for (auto& file : FilesIn(files.source(), media_paths::kRingtoneFolder, is_ringtone)) {
    MediaItem tone;
    tone.path = file.first;
    tone.size = file.second.size;
    AudioTags tags;
    if (TagsOf(files, tone.path, &tags)) {
      tone.title = tags.title;
      tone.artist = tags.artist;
      tone.album = tags.album;
      tone.genre = tags.genre;
      tone.time_ms = tags.length_ms;
    }
    // Covers both unreadable tags and tags with an empty title. It must come before the sort
    // below, which orders by title.
    if (tone.title.empty()) tone.title = StemOf(file.second.name);
    catalogs->ringtones.push_back(std::move(tone));
  }
  SortByTitle(&catalogs->ringtones);
}

// Values from outside are checked before they are converted: a conversion of
// a value out of range is undefined.
int64_t FromCoreDataTime(double seconds) {
  constexpr double kLimit = 1e11;  // some three thousand years either way
  // Written as a negated range so that NaN, which fails every comparison, also gives 0. Fractions
  // are cut off: 86400.7 becomes 86400 and the result is 978393600.
  if (!(seconds > -kLimit && seconds < kLimit)) return 0;
  return static_cast<int64_t>(seconds) + 978307200;
}

// Rounds to the nearest millisecond: 2.0006 s gives 2000.6 + 0.5, cut to 2001. Zero, negative
// values and NaN give 0, which stands for an unknown length.
uint64_t SecondsToMilliseconds(double seconds) {
  constexpr double kLimit = 1e12;
  if (!(seconds > 0 && seconds < kLimit)) return 0;
  return static_cast<uint64_t>(seconds * 1000.0 + 0.5);
}

Catalogs BuildCatalogs(DeviceFiles& files) {
  Catalogs catalogs;
  ReadMediaLibrary(files, &catalogs);
  ReadBooks(files, &catalogs);
  ReadPictures(files, &catalogs);
  ReadVoiceMemos(files, &catalogs);
  ReadRingtones(files, &catalogs);
  return catalogs;
}

}  // namespace glidepath
