// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog.h"

#include <algorithm>
#include <cstring>

namespace glidepath {
namespace {

// Turns catalogue records into property lists. CatalogToPlist picks the records of a category,
// FlatList or GroupList cuts the requested window, and ItemToPlist chooses the keys each item
// carries. Every node is handed to its parent when inserted, so freeing the returned root frees
// the whole tree. An empty category gives null, while a window past the end of a filled one gives
// a list without items. The remaining functions sum sizes, format times and sort by title, and
// need no property list.
void SetString(plist_t dict, const char* key, const std::string& value) {
  plist_dict_set_item(dict, key, plist_new_string(value.c_str()));
}

void SetUint(plist_t dict, const char* key, uint64_t value) {
  plist_dict_set_item(dict, key, plist_new_uint(value));
}

// Keys the device's data may lack are left out rather than given a stand-in.
void SetKnown(plist_t dict, const char* key, int64_t value) {
  // Negative values are dropped along with 0; cast to unsigned they would turn into huge numbers.
  if (value > 0) SetUint(dict, key, static_cast<uint64_t>(value));
}

// A missing key means false; no false value is ever written.
void SetFlag(plist_t dict, const char* key, bool value) {
  if (value) plist_dict_set_item(dict, key, plist_new_bool(1));
}

// Camera roll keys that only some items have.
void SetPictureParts(plist_t dict, const MediaItem& item) {
  // Still pictures have no length, so for them this key is absent.
  SetKnown(dict, "duration", static_cast<int64_t>(item.time_ms));
  SetFlag(dict, "favorite", item.favorite);
  SetFlag(dict, "hidden", item.hidden);
  SetFlag(dict, "cloud", item.cloud);
  // Path and size go together: a reader that finds "live" also finds "live-size". The same holds
  // for "edited".
  if (!item.motion.empty()) {
    SetString(dict, "live", item.motion);
    SetUint(dict, "live-size", item.motion_size);
  }
  if (!item.edited.empty()) {
    SetString(dict, "edited", item.edited);
    SetUint(dict, "edited-size", item.edited_size);
  }
}

// The keys each category carries, as the media lists read them.
plist_t ItemToPlist(const MediaItem& item, Category category) {
  plist_t dict = plist_new_dict();
  switch (category) {
    case Category::kCameraRoll:
    case Category::kPhotos:
      // Here and for books "time" is a date as text; for voice memos and the default case it is a
      // length in milliseconds.
      SetString(dict, "time", item.date);
      SetUint(dict, "size", item.size);
      SetKnown(dict, "taken", item.taken);
      SetPictureParts(dict, item);
      break;
    case Category::kVoiceMemos:
      SetString(dict, "name", item.name);
      SetString(dict, "title", item.title);
      SetUint(dict, "time", item.time_ms);
      SetUint(dict, "size", item.size);
      // When it was recorded: the date its exported file takes.
      SetKnown(dict, "added", item.added);
      break;
    case Category::kBooks:
      SetString(dict, "title", item.title);
      SetString(dict, "time", item.date);
      SetString(dict, "genre", item.genre);
      SetString(dict, "artist", item.artist);
      SetString(dict, "album", item.album);
      break;
    // Takes every category not named above, including the items of playlists.
    default:
      SetString(dict, "title", item.title);
      SetUint(dict, "time", item.time_ms);
      SetUint(dict, "size", item.size);
      SetString(dict, "genre", item.genre);
      SetString(dict, "artist", item.artist);
      SetString(dict, "album", item.album);
      SetKnown(dict, "track", item.track);
      SetKnown(dict, "year", item.year);
      SetKnown(dict, "added", item.added);
      // What only a player's database tells: left out for everything else.
      if (!item.album_artist.empty()) SetString(dict, "albumartist", item.album_artist);
      if (!item.composer.empty()) SetString(dict, "composer", item.composer);
      SetKnown(dict, "disc", item.disc);
      SetKnown(dict, "rating", item.rating);
      SetKnown(dict, "playcount", item.play_count);
      break;
  }
  SetString(dict, "path", item.path);
  return dict;
}

// Gives a half-open range clamped to the list. Of 10 items, first 8 and count 5 give {8, 10};
// first 20 gives {10, 10}, which is empty. A count of 0 runs to the end.
template <typename T>
std::pair<size_t, size_t> Window(const std::vector<T>& all, uint32_t first, uint32_t count) {
  size_t begin = std::min<size_t>(first, all.size());
  size_t end = count == 0 ? all.size() : std::min<size_t>(all.size(), begin + count);
  return {begin, end};
}

plist_t ItemsDict(const std::vector<MediaItem>& items, size_t begin, size_t end,
                  Category category) {
  plist_t dict = plist_new_dict();
  plist_t array = plist_new_array();
  for (size_t i = begin; i < end; ++i)
    plist_array_append_item(array, ItemToPlist(items[i], category));
  // Counts the items in this window, not those in the whole catalogue.
  SetUint(dict, "number", end - begin);
  plist_dict_set_item(dict, "item", array);
  return dict;
}

plist_t FlatList(const std::vector<MediaItem>& items, Category category, uint32_t first,
                 uint32_t count) {
  // Tests the whole list, not the window, so null means that the category is empty and not that
  // the caller has paged past its end.
  if (items.empty()) return nullptr;
  auto range = Window(items, first, count);
  return ItemsDict(items, range.first, range.second, category);
}

// The window picks groups, and each picked group carries all its items. Unlike FlatList, the
// result is an array at the top, without a "number" key.
plist_t GroupList(const std::vector<ItemGroup>& groups, Category category, const char* name_key,
                  uint32_t first, uint32_t count) {
  if (groups.empty()) return nullptr;
  auto range = Window(groups, first, count);
  plist_t array = plist_new_array();
  for (size_t i = range.first; i < range.second; ++i) {
    const ItemGroup& group = groups[i];
    plist_t dict = ItemsDict(group.items, 0, group.items.size(), category);
    SetString(dict, name_key, group.name);
    plist_array_append_item(array, dict);
  }
  return array;
}

// Null for the grouped categories, books and playlists. The pointer leads into `catalogs` and is
// good only as long as that is.
const std::vector<MediaItem>* FlatItems(const Catalogs& catalogs, Category category) {
  switch (category) {
    case Category::kMusic:
      return &catalogs.music;
    case Category::kMovies:
      return &catalogs.movies;
    case Category::kTvShows:
      return &catalogs.tv_shows;
    case Category::kPodcasts:
      return &catalogs.podcasts;
    case Category::kAudiobooks:
      return &catalogs.audiobooks;
    case Category::kRingtones:
      return &catalogs.ringtones;
    case Category::kVoiceMemos:
      return &catalogs.voice_memos;
    case Category::kCameraRoll:
      return &catalogs.camera_roll;
    case Category::kPhotos:
      return &catalogs.photos;
    default:
      return nullptr;
  }
}

// Works on single bytes. The bytes of multi-byte UTF-8 characters lie outside A to Z and stay as
// they are, so accented capitals are not folded.
std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return folded;
}

}  // namespace

// Albums are not summed: their items are the camera roll's and would count twice. Books and
// playlists are left out as well.
MediaUsage SumUsage(const Catalogs& catalogs) {
  MediaUsage usage;
  auto add = [&usage](const std::vector<MediaItem>& items, bool pictures) {
    for (const MediaItem& item : items) {
      // The list decides before the item does: a video in the camera roll counts as photos, not as
      // video.
      uint64_t& bucket = pictures ? usage.photos : item.video ? usage.video : usage.audio;
      bucket += item.size;
    }
  };
  for (const auto* items :
       {&catalogs.music, &catalogs.movies, &catalogs.tv_shows, &catalogs.podcasts,
        &catalogs.audiobooks, &catalogs.ringtones, &catalogs.voice_memos}) {
    add(*items, false);
  }
  add(catalogs.camera_roll, true);
  add(catalogs.photos, true);
  return usage;
}

plist_t CatalogToPlist(const Catalogs& catalogs, Category category, uint32_t first,
                       uint32_t count) {
  if (category == Category::kBooks) {
    return GroupList(catalogs.books, category, "catalog", first, count);
  }
  if (category == Category::kPlaylists) {
    return GroupList(catalogs.playlists, category, "name", first, count);
  }
  const std::vector<MediaItem>* items = FlatItems(catalogs, category);
  plist_t list = items != nullptr ? FlatList(*items, category, first, count) : nullptr;
  // The camera roll's albums and what it left out travel with it.
  if (list != nullptr && category == Category::kCameraRoll) {
    // The window cuts only the items: the trashed count and all albums (0, 0 takes every one) come
    // with each page of the camera roll.
    if (catalogs.trashed != 0) SetUint(list, "trashed", catalogs.trashed);
    if (!catalogs.albums.empty()) {
      plist_dict_set_item(list, "albums",
                          GroupList(catalogs.albums, Category::kCameraRoll, "name", 0, 0));
    }
  }
  return list;
}

std::string FormatLocalTime(std::time_t when) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) return std::string();
  char text[32];
  // The text takes 16 characters for a four-digit year. Should it not fit, strftime returns 0 and
  // the result is empty.
  size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return std::string(text, n);
}

void SortByTitle(std::vector<MediaItem>* items) {
  // Items are large: order indices by folded titles, then move each item once.
  std::vector<std::string> keys;
  keys.reserve(items->size());
  // Each title is folded once here instead of twice in every comparison.
  for (const MediaItem& item : *items) keys.push_back(Folded(item.title));
  std::vector<uint32_t> order(items->size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::vector<MediaItem>& all = *items;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    int result = keys[a].compare(keys[b]);
    // Titles such as "Beta" and "beta" fold to the same key. std::sort does not keep the order of
    // equals, so the path settles it and repeated runs agree.
    return result != 0 ? result < 0 : all[a].path < all[b].path;
  });
  std::vector<MediaItem> sorted;
  sorted.reserve(items->size());
  // Items may be moved only after the sort is done, because the comparison reads their paths.
  for (uint32_t index : order) sorted.push_back(std::move((*items)[index]));
  items->swap(sorted);
}

}  // namespace glidepath
