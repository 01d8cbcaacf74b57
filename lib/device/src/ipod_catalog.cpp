// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_catalog.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "audio_tags.h"
#include "path_rules.h"

namespace glidepath {
namespace {

// libgpod's media-type bits.
constexpr uint64_t kAudio = 1u << 0;
constexpr uint64_t kMovie = 1u << 1;
constexpr uint64_t kPodcast = 1u << 2;
constexpr uint64_t kAudiobook = 1u << 3;
constexpr uint64_t kMusicVideo = 1u << 5;
constexpr uint64_t kTvShow = 1u << 6;
constexpr uint64_t kRingtone = 1u << 14;
constexpr uint64_t kMemo = 1u << 20;
constexpr uint64_t kItunesU = 1u << 21;

// The cast to unsigned char matters: tolower is undefined for negative values, and the bytes of a
// non-ASCII name can be negative in a plain char.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The database spells its paths "iPod_Control/Music/F00/ABCD.mp3" whatever
// the disk says; the folders are matched to the disk's own names.
class PathSpeller {
 public:
  // The Music folder is listed once here, so that spelling thousands of tracks costs no further
  // look-ups. Without a Music folder, or when it cannot be listed, the map stays empty and Spell
  // gives every path back unchanged.
  PathSpeller(DeviceFiles& files, const IpodLayout& layout) : layout_(layout) {
    if (layout.music.empty()) return;
    std::vector<SourceEntry> entries;
    if (!files.source().List(layout.music, &entries)) return;
    for (const SourceEntry& entry : entries) {
      // Keyed by the lower-case name, with the disk's spelling as the value. Of two folders that
      // differ only in case, the one listed later wins.
      if (entry.kind == SourceEntry::kFolder) folders_[Lower(entry.name)] = entry.name;
    }
  }

  // With the disk's music folder at "IPOD_CONTROL/MUSIC" and a subfolder "f00",
  // "iPod_Control/Music/F00/ABCD.mp3" becomes "IPOD_CONTROL/MUSIC/f00/ABCD.mp3". The file name
  // itself is kept as the database has it.
  std::string Spell(const std::string& path) const {
    std::vector<std::string> names;
    // Only the exact four-part shape is respelled; a deeper, shorter or refused path, an empty one
    // included, is returned as it came.
    if (!SplitDevicePath(path, &names) || names.size() != 4 || layout_.music.empty() ||
        strcasecmp(names[0].c_str(), "iPod_Control") != 0 ||
        strcasecmp(names[1].c_str(), "Music") != 0) {
      return path;
    }
    auto folder = folders_.find(Lower(names[2]));
    if (folder == folders_.end()) return path;
    return JoinPath(JoinPath(layout_.music, folder->second), names[3]);
  }

 private:
  // A reference, so the layout given to the constructor must outlive the speller.
  const IpodLayout& layout_;
  std::unordered_map<std::string, std::string> folders_;
};

// Several bits may be set at once, and the order of the tests decides the list. A type of 6
// (podcast and movie) goes to the podcasts, yet `video` is set, because that is worked out
// separately from the list.
std::vector<MediaItem>* ListFor(uint64_t media_type, bool movie, Catalogs* catalogs, bool* video) {
  *video = (media_type & (kMovie | kMusicVideo | kTvShow)) != 0 || movie;
  if (media_type & kMemo) return &catalogs->voice_memos;
  if (media_type & (kPodcast | kItunesU)) return &catalogs->podcasts;
  if (media_type & kAudiobook) return &catalogs->audiobooks;
  if (media_type & kTvShow) return &catalogs->tv_shows;
  if (media_type & (kMovie | kMusicVideo)) return &catalogs->movies;
  if (media_type & kRingtone) return &catalogs->ringtones;
  // 0 is "audio or video" in older databases: the movie flag tells.
  if ((media_type & kAudio) == 0 && movie) return &catalogs->movies;
  // What is left is music: plain audio, a type of 0 without the movie flag, and bits that no test
  // above knows.
  return &catalogs->music;
}

// A number too large for the field counts as unknown (0) instead of being cut: 4294967297 gives 0,
// where a bare cast would give 1.
uint32_t Small(uint64_t value) { return value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0; }

// One track of the answer: its dictionary's entries by key.
struct Track {
  MediaItem item;
  uint64_t id = 0;
  // Tells a track whose id is 0 from one without an id, which no playlist can refer to.
  bool has_id = false;
  uint64_t media_type = 0;
  bool movie = false;
};

// Walks the dictionary once and sorts each value by its key. Unknown keys are passed over, and a
// missing key leaves the field at its default.
Track ReadTrack(const BinaryPlist& answer, uint64_t dict) {
  Track track;
  MediaItem& item = track.item;
  const uint64_t entries = answer.Count(dict);
  for (uint64_t i = 0; i < entries; ++i) {
    const std::string key = answer.String(answer.Key(dict, i));
    const uint64_t value = answer.Value(dict, i);
    uint64_t number = 0;
    const bool is_number = answer.Integer(value, &number);
    if (key == "title") {
      item.title = answer.String(value);
    } else if (key == "artist") {
      item.artist = answer.String(value);
    } else if (key == "albumartist") {
      item.album_artist = answer.String(value);
    } else if (key == "album") {
      item.album = answer.String(value);
    } else if (key == "genre") {
      item.genre = answer.String(value);
    } else if (key == "composer") {
      item.composer = answer.String(value);
    } else if (key == "path") {
      item.path = answer.String(value);
    } else if (key == "movie") {
      track.movie = answer.Bool(value);
    } else if (!is_number) {
      // The keys below need an integer. Any other kind of value is dropped here, so `number` is
      // never used unread; the text keys and the movie flag must therefore be tested above.
      continue;
    } else if (key == "id") {
      track.id = number;
      track.has_id = true;
    } else if (key == "track") {
      item.track = Small(number);
    } else if (key == "disc") {
      item.disc = Small(number);
    } else if (key == "year") {
      item.year = Small(number);
    } else if (key == "time") {
      item.time_ms = number;
    } else if (key == "size") {
      item.size = number;
    } else if (key == "added") {
      // The field is signed, so a value past INT64_MAX would turn negative; it becomes 0.
      item.added = number <= INT64_MAX ? static_cast<int64_t>(number) : 0;
    } else if (key == "rating") {
      item.rating = Small(number);
    } else if (key == "playcount") {
      item.play_count = Small(number);
    } else if (key == "mediatype") {
      track.media_type = number;
    }
  }
  return track;
}

// An item the database left untitled takes what its file says.
void FillFromFile(DeviceFiles& files, MediaItem* item) {
  // Needs the path already spelled as the disk has it, so MapIpodAnswer calls Spell first.
  const std::string local = files.FetchLocal(item->path);
  AudioTags tags;
  if (!local.empty() && ReadAudioTags(local, &tags)) {
    item->title = tags.title;
    // What the database did say is kept; the tags fill only the blanks.
    if (item->artist.empty()) item->artist = tags.artist;
    if (item->album.empty()) item->album = tags.album;
    if (item->genre.empty()) item->genre = tags.genre;
  }
  // Released whether or not the tags could be read, so that each successful fetch is paired with
  // one release.
  if (!local.empty()) files.ReleaseLocal(local);
  if (item->title.empty()) item->title = StemOf(BaseName(item->path));
}

// Used only without a database, when no media type tells songs from videos.
bool IsVideoFile(const std::string& name) {
  const std::string ext = LowerExtension(name);
  return ext == "m4v" || ext == "mp4" || ext == "mov";
}

}  // namespace

bool MapIpodAnswer(const BinaryPlist& answer, DeviceFiles& files, const IpodLayout& layout,
                   IpodRead* read) {
  const uint64_t top = answer.top();
  const uint64_t tracks = answer.Find(top, "tracks");
  const uint64_t playlists = answer.Find(top, "playlists");
  // The tracks are required. Playlists may be absent, but if present they must be an array.
  if (answer.KindOf(top) != BinaryPlist::kDict || answer.KindOf(tracks) != BinaryPlist::kArray ||
      (playlists != BinaryPlist::kNone && answer.KindOf(playlists) != BinaryPlist::kArray)) {
    return false;
  }
  // Built aside and moved into `read` at the very end, so a refused answer changes nothing for the
  // caller.
  IpodRead result;
  result.database_read = true;
  result.name = answer.String(answer.Find(top, "name"));
  result.family = answer.String(answer.Find(top, "family"));
  const PathSpeller speller(files, layout);
  // Where each track went, for the playlists; the lists are sorted after.
  std::unordered_map<uint64_t, std::pair<std::vector<MediaItem>*, size_t>> by_id;
  const uint64_t count = answer.Count(tracks);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t dict = answer.Item(tracks, i);
    if (answer.KindOf(dict) != BinaryPlist::kDict) continue;
    Track track = ReadTrack(answer, dict);
    MediaItem& item = track.item;
    item.path = speller.Spell(item.path);
    // A track without a file of its own (never copied) cannot be exported.
    if (item.path.empty()) continue;
    if (item.title.empty()) FillFromFile(files, &item);
    bool video = false;
    std::vector<MediaItem>* list = ListFor(track.media_type, track.movie, &result.catalogs, &video);
    item.video = video;
    if (list == &result.catalogs.voice_memos) item.name = item.title;
    // list->size() before the push is the index the item is about to get. An index is kept, not a
    // pointer to the item, because a growing vector moves its items. When two tracks share an id,
    // emplace keeps the first.
    if (track.has_id) by_id.emplace(track.id, std::make_pair(list, list->size()));
    list->push_back(std::move(item));
  }
  const uint64_t lists = playlists != BinaryPlist::kNone ? answer.Count(playlists) : 0;
  for (uint64_t i = 0; i < lists; ++i) {
    const uint64_t playlist = answer.Item(playlists, i);
    // The player's own list of podcasts repeats the Podcasts category.
    if (answer.KindOf(playlist) != BinaryPlist::kDict ||
        answer.Bool(answer.Find(playlist, "podcasts"))) {
      continue;
    }
    ItemGroup group;
    group.name = answer.String(answer.Find(playlist, "name"));
    const uint64_t members = answer.Find(playlist, "items");
    const uint64_t size = answer.Count(members);
    for (uint64_t m = 0; m < size; ++m) {
      uint64_t id = 0;
      if (!answer.Integer(answer.Item(members, m), &id)) continue;
      auto found = by_id.find(id);
      // The playlist gets its own copy of the item, in the playlist's order and as often as it is
      // named. Ids of skipped tracks are not in the map and are passed over.
      if (found != by_id.end()) group.items.push_back((*found->second.first)[found->second.second]);
    }
    result.catalogs.playlists.push_back(std::move(group));
  }
  // Sorting must wait until the playlists are filled: it moves the items, and the indexes in by_id
  // would then point at other tracks. The playlists themselves keep the answer's order.
  for (auto* list : {&result.catalogs.music, &result.catalogs.movies, &result.catalogs.tv_shows,
                     &result.catalogs.podcasts, &result.catalogs.audiobooks,
                     &result.catalogs.ringtones, &result.catalogs.voice_memos}) {
    SortByTitle(list);
  }
  *read = std::move(result);
  return true;
}

// Looks exactly one level down, in the folders inside Music, and adds to what `catalogs` already
// holds. Files lying directly in Music are not listed.
void ListIpodMusicFiles(DeviceFiles& files, const IpodLayout& layout, Catalogs* catalogs) {
  if (layout.music.empty()) return;
  MediaSource& source = files.source();
  std::vector<SourceEntry> folders;
  if (!source.List(layout.music, &folders)) return;
  for (const SourceEntry& folder : folders) {
    if (folder.kind != SourceEntry::kFolder) continue;
    const std::string folder_path = JoinPath(layout.music, folder.name);
    std::vector<SourceEntry> entries;
    // A folder that cannot be listed costs only its own files; the others are still read.
    if (!source.List(folder_path, &entries)) continue;
    for (const SourceEntry& entry : entries) {
      // "._" files are a Mac's notes about a file, not music.
      if (entry.kind != SourceEntry::kFile || entry.name.empty() || entry.name[0] == '.') continue;
      MediaItem item;
      item.path = JoinPath(folder_path, entry.name);
      item.size = entry.size;
      const std::string local = files.FetchLocal(item.path);
      AudioTags tags;
      if (!local.empty() && ReadAudioTags(local, &tags)) {
        item.title = tags.title;
        item.artist = tags.artist;
        item.album = tags.album;
        item.genre = tags.genre;
        item.time_ms = tags.length_ms;
      }
      if (!local.empty()) files.ReleaseLocal(local);
      // Reached with an empty title when the file could not be fetched, its tags could not be read
      // or they name no title; the file is listed all the same.
      if (item.title.empty()) item.title = StemOf(entry.name);
      item.video = IsVideoFile(entry.name);
      (item.video ? catalogs->movies : catalogs->music).push_back(std::move(item));
    }
  }
  SortByTitle(&catalogs->music);
  SortByTitle(&catalogs->movies);
}

}  // namespace glidepath
