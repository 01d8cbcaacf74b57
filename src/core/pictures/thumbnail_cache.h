// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails kept on disk as small JPEG files, so that a later start, a
// Refresh or a replug shows them at once instead of reading the device again.
#ifndef GLIDEPATH_CORE_PICTURES_THUMBNAIL_CACHE_H
#define GLIDEPATH_CORE_PICTURES_THUMBNAIL_CACHE_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/pictures/rgb_image.h"

namespace pictures {

/// What names one picture in the cache: a file that changes its size or date
/// is a new picture.
struct PictureKey {
  std::string path;
  uint64_t size = 0;
  std::string date;
};

/// The thumbnails of one device in one folder, at most a cap of bytes: past
/// it, the files used longest ago go first. Only thumbnails (at most
/// 100 x 100) are stored, never a photo. One object per folder, shared by
/// the loaders of the device; safe to use from several threads.
class ThumbnailCache {
 public:
  /// 50,000 thumbnails or more (they take 2 to 5 KB).
  static constexpr uint64_t kDefaultCapBytes = 256ull << 20;

  /// The cache folder of a device: "thumbnails" in its working folder,
  /// beside the "database" folder that detection resets.
  static std::string FolderOf(const std::string& working_folder);
  /// A hash of the key: nothing a device names can reach outside the folder.
  static std::string FileNameOf(const PictureKey& key);

  /// `side`: the side of the square its thumbnails fill, 100 pixels, more
  /// for a dense screen (a cache of one side per folder).
  explicit ThumbnailCache(std::string folder, uint64_t cap_bytes = kDefaultCapBytes,
                          int side = kThumbnailSide);

  /// The stored thumbnail of the picture; a damaged file is removed and
  /// counts as missing.
  bool Load(const PictureKey& key, RgbImage* thumbnail);
  /// Stores a thumbnail, then keeps the folder under the cap.
  bool Store(const PictureKey& key, const RgbImage& thumbnail);

  const std::string& folder() const { return folder_; }
  int side() const { return side_; }
  uint64_t bytes();
  size_t files();

 private:
  struct Entry {
    uint64_t bytes;
    int64_t used;  // ticks of the file clock, the file's modification time
  };

  /// Creates the folder and reads what it holds, once; false when the folder
  /// cannot be made.
  bool ReadyLocked();
  void Forget(const std::string& name);
  void EvictLocked();

  std::mutex mutex_;
  const std::string folder_;
  const uint64_t cap_;
  const int side_;
  bool ready_ = false;
  std::unordered_map<std::string, Entry> entries_;
  uint64_t total_ = 0;
};

}  // namespace pictures

#endif
