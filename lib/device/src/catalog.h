// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogues of one device as plain records, and their property-list form
// as the program reads it.
#ifndef GLIDEPATH_DEVICE_CATALOG_H
#define GLIDEPATH_DEVICE_CATALOG_H

#include <plist/plist.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace glidepath {

enum class Category {
  kMusic,
  kMovies,
  kTvShows,
  kPodcasts,
  kAudiobooks,
  kBooks,
  kRingtones,
  kPlaylists,
  kVoiceMemos,
  kCameraRoll,
  kPhotos,
};
constexpr int kCatalogCategories = 11;

struct MediaItem {
  std::string title;
  std::string name;  // voice memos: the memo's own label
  std::string genre;
  std::string artist;
  std::string album;
  std::string path;  // relative to the media area
  std::string date;  // books and pictures: local "YYYY-MM-DD HH:MM"
  uint64_t time_ms = 0;
  uint64_t size = 0;
  bool video = false;  // counts as video space
  // Media-database items: empty or 0 where the database does not say.
  std::string album_artist;
  std::string composer;
  uint32_t track = 0;
  uint32_t disc = 0;
  uint32_t year = 0;
  uint32_t rating = 0;  // 0 to 100
  uint32_t play_count = 0;
  int64_t added = 0;  // Unix time
  // Pictures: when the photo library says it was taken (Unix time), else 0.
  int64_t taken = 0;
  // Camera roll, where the photo library or the folders say (a video's
  // length is in time_ms).
  bool favorite = false;
  bool hidden = false;
  bool cloud = false;  // only in iCloud: the original is not on the device
  std::string motion;  // a Live Photo's motion clip; `size` counts it too
  uint64_t motion_size = 0;
  std::string edited;  // the device's render of an edit
  uint64_t edited_size = 0;
};

/// A book collection or a playlist.
struct ItemGroup {
  std::string name;
  std::vector<MediaItem> items;
};

struct Catalogs {
  std::vector<MediaItem> music, movies, tv_shows, podcasts, audiobooks, ringtones, voice_memos,
      camera_roll, photos;
  std::vector<ItemGroup> books, playlists;
  /// The user's photo albums, their items as the camera roll has them.
  std::vector<ItemGroup> albums;
  /// Camera roll items in "Recently Deleted", left out.
  uint32_t trashed = 0;
};

struct MediaUsage {
  uint64_t audio = 0;
  uint64_t video = 0;
  uint64_t photos = 0;
};

MediaUsage SumUsage(const Catalogs& catalogs);

/// One catalogue as a property list owned by the caller, or null when the
/// device holds nothing of that category. `count` 0 means "to the end"; the
/// window counts items, or groups for books and playlists.
plist_t CatalogToPlist(const Catalogs& catalogs, Category category, uint32_t first, uint32_t count);

/// A moment as local "YYYY-MM-DD HH:MM", the form of the "time" of books and
/// pictures.
std::string FormatLocalTime(std::time_t when);

/// Orders items by title, ignoring ASCII case, then by path.
void SortByTitle(std::vector<MediaItem>* items);

}  // namespace glidepath

#endif
