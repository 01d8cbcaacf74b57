// SPDX-License-Identifier: GPL-3.0-or-later
// What the phone's photo library database says of the camera roll: per asset
// its kind, length, favourite, hidden and recently-deleted state and date, and
// the user's albums. Its tables and columns differ between iOS versions and
// are probed; the names written into a query come only from this program's
// own lists, never from the database.
#ifndef GLIDEPATH_DEVICE_PHOTO_LIBRARY_H
#define GLIDEPATH_DEVICE_PHOTO_LIBRARY_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sqlite_db.h"

namespace glidepath {

/// The asset kinds and sub-kinds the library uses.
constexpr int64_t kAssetKindPhoto = 0;
constexpr int64_t kAssetKindVideo = 1;
constexpr int64_t kAssetSubtypeLive = 2;

struct PhotoAsset {
  int64_t created = 0;  // Unix time; 0 unknown
  uint64_t size = 0;    // 0 unknown
  int64_t kind = -1;    // -1 unknown
  int64_t subtype = -1;
  uint64_t duration_ms = 0;
  bool favorite = false;
  bool hidden = false;
  bool trashed = false;
};

struct PhotoAlbum {
  std::string name;
  /// Device paths of its assets in the album's order.
  std::vector<std::string> paths;
};

struct PhotoLibrary {
  /// By device path (normalised, relative to the media area).
  std::unordered_map<std::string, PhotoAsset> assets;
  /// The user's own albums, in the order they were made.
  std::vector<PhotoAlbum> albums;
};

/// Reads what the database holds; an unknown layout gives what could be
/// read, possibly nothing.
PhotoLibrary ReadPhotoLibrary(SqliteDb& db);

}  // namespace glidepath

#endif
