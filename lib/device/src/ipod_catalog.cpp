#include "ipod_catalog.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "audio_tags.h"
#include "path_rules.h"
#include "plist_values.h"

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

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The database spells its paths "iPod_Control/Music/F00/ABCD.mp3" whatever
// the disk says; the folders are matched to the disk's own names.
class PathSpeller {
 public:
  PathSpeller(DeviceFiles& files, const IpodLayout& layout) : layout_(layout) {
    if (layout.music.empty()) return;
    std::vector<SourceEntry> entries;
    if (!files.source().List(layout.music, &entries)) return;
    for (const SourceEntry& entry : entries) {
      if (entry.kind == SourceEntry::kFolder) folders_[Lower(entry.name)] = entry.name;
    }
  }

  std::string Spell(const std::string& path) const {
    std::vector<std::string> names;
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
  const IpodLayout& layout_;
  std::unordered_map<std::string, std::string> folders_;
};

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
  return &catalogs->music;
}

uint32_t Small(plist_t dict, const char* key) {
  const uint64_t value = DictUint(dict, key);
  return value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

bool IsTrue(plist_t dict, const char* key) {
  plist_t node = DictItem(dict, key);
  uint8_t value = 0;
  if (node != nullptr && plist_get_node_type(node) == PLIST_BOOLEAN)
    plist_get_bool_val(node, &value);
  return value != 0;
}

// An item the database left untitled takes what its file says.
void FillFromFile(DeviceFiles& files, MediaItem* item) {
  const std::string local = files.FetchLocal(item->path);
  AudioTags tags;
  if (!local.empty() && ReadAudioTags(local, &tags)) {
    item->title = tags.title;
    if (item->artist.empty()) item->artist = tags.artist;
    if (item->album.empty()) item->album = tags.album;
    if (item->genre.empty()) item->genre = tags.genre;
  }
  if (!local.empty()) files.ReleaseLocal(local);
  if (item->title.empty()) item->title = StemOf(BaseName(item->path));
}

bool IsVideoFile(const std::string& name) {
  const std::string ext = LowerExtension(name);
  return ext == "m4v" || ext == "mp4" || ext == "mov";
}

}  // namespace

bool MapIpodAnswer(plist_t answer, DeviceFiles& files, const IpodLayout& layout, IpodRead* read) {
  plist_t tracks = DictItem(answer, "tracks");
  plist_t playlists = DictItem(answer, "playlists");
  if (tracks == nullptr || plist_get_node_type(tracks) != PLIST_ARRAY ||
      (playlists != nullptr && plist_get_node_type(playlists) != PLIST_ARRAY)) {
    return false;
  }
  IpodRead result;
  result.database_read = true;
  result.name = DictString(answer, "name");
  result.family = DictString(answer, "family");
  const PathSpeller speller(files, layout);
  // Where each track went, for the playlists; the lists are sorted after.
  std::unordered_map<uint64_t, std::pair<std::vector<MediaItem>*, size_t>> by_id;
  const uint32_t count = plist_array_get_size(tracks);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t track = plist_array_get_item(tracks, i);
    if (plist_get_node_type(track) != PLIST_DICT) continue;
    MediaItem item;
    item.path = speller.Spell(DictString(track, "path"));
    // A track without a file of its own (never copied) cannot be exported.
    if (item.path.empty()) continue;
    item.title = DictString(track, "title");
    item.artist = DictString(track, "artist");
    item.album_artist = DictString(track, "albumartist");
    item.album = DictString(track, "album");
    item.genre = DictString(track, "genre");
    item.composer = DictString(track, "composer");
    item.track = Small(track, "track");
    item.disc = Small(track, "disc");
    item.year = Small(track, "year");
    item.time_ms = DictUint(track, "time");
    item.size = DictUint(track, "size");
    const uint64_t added = DictUint(track, "added");
    item.added = added <= INT64_MAX ? static_cast<int64_t>(added) : 0;
    item.rating = Small(track, "rating");
    item.play_count = Small(track, "playcount");
    if (item.title.empty()) FillFromFile(files, &item);
    bool video = false;
    std::vector<MediaItem>* list =
        ListFor(DictUint(track, "mediatype"), IsTrue(track, "movie"), &result.catalogs, &video);
    item.video = video;
    if (list == &result.catalogs.voice_memos) item.name = item.title;
    bool has_id = false;
    const uint64_t id = DictUint(track, "id", &has_id);
    if (has_id) by_id.emplace(id, std::make_pair(list, list->size()));
    list->push_back(std::move(item));
  }
  const uint32_t lists = playlists != nullptr ? plist_array_get_size(playlists) : 0;
  for (uint32_t i = 0; i < lists; ++i) {
    plist_t playlist = plist_array_get_item(playlists, i);
    // The player's own list of podcasts repeats the Podcasts category.
    if (plist_get_node_type(playlist) != PLIST_DICT || IsTrue(playlist, "podcasts")) continue;
    ItemGroup group;
    group.name = DictString(playlist, "name");
    plist_t members = DictItem(playlist, "items");
    const uint32_t size = members != nullptr && plist_get_node_type(members) == PLIST_ARRAY
                              ? plist_array_get_size(members)
                              : 0;
    for (uint32_t m = 0; m < size; ++m) {
      plist_t member = plist_array_get_item(members, m);
      if (plist_get_node_type(member) != PLIST_UINT) continue;
      uint64_t id = 0;
      plist_get_uint_val(member, &id);
      auto found = by_id.find(id);
      if (found != by_id.end()) group.items.push_back((*found->second.first)[found->second.second]);
    }
    result.catalogs.playlists.push_back(std::move(group));
  }
  for (auto* list : {&result.catalogs.music, &result.catalogs.movies, &result.catalogs.tv_shows,
                     &result.catalogs.podcasts, &result.catalogs.audiobooks,
                     &result.catalogs.ringtones, &result.catalogs.voice_memos}) {
    SortByTitle(list);
  }
  *read = std::move(result);
  return true;
}

void ListIpodMusicFiles(DeviceFiles& files, const IpodLayout& layout, Catalogs* catalogs) {
  if (layout.music.empty()) return;
  MediaSource& source = files.source();
  std::vector<SourceEntry> folders;
  if (!source.List(layout.music, &folders)) return;
  for (const SourceEntry& folder : folders) {
    if (folder.kind != SourceEntry::kFolder) continue;
    const std::string folder_path = JoinPath(layout.music, folder.name);
    std::vector<SourceEntry> entries;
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
      if (item.title.empty()) item.title = StemOf(entry.name);
      item.video = IsVideoFile(entry.name);
      (item.video ? catalogs->movies : catalogs->music).push_back(std::move(item));
    }
  }
  SortByTitle(&catalogs->music);
  SortByTitle(&catalogs->movies);
}

}  // namespace glidepath
