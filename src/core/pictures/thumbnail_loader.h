// SPDX-License-Identifier: GPL-3.0-or-later
// One thumbnail as a loader thread makes it: from the disk cache, else from
// the device by ranged reads or, without them, from a downloaded copy that is
// deleted at once. No toolkit window is touched, so a worker thread can call
// it; a new generation abandons it between reads and during a download.
#ifndef GLIDEPATH_CORE_PICTURES_THUMBNAIL_LOADER_H
#define GLIDEPATH_CORE_PICTURES_THUMBNAIL_LOADER_H

#include <glidepath/pod_device.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/pictures/file_reader.h"
#include "core/pictures/rgb_image.h"
#include "core/pictures/thumbnail_cache.h"

namespace pictures {

/// How a loader reaches the files of a device.
struct DeviceFileAccess {
  /// The device library's ranged read of the file at a device path; a
  /// thumbnail then costs only the bytes it needs.
  std::function<bool(const std::string& path, uint64_t offset, uint32_t length, uint8_t* buffer,
                     uint32_t* got)>
      read;
  /// Copies the file at a device path to a local path, true when it arrived
  /// whole; used without `read`. Pass StopAwareProgress to the library's
  /// copy so that a new generation abandons it.
  std::function<bool(const std::string& path, const std::string& local)> download;
};

/// Makes one call of a DeviceFileAccess (given as `call`) or refuses it,
/// returning false then: a loader's hold on the device around each read.
using AccessGuard = std::function<bool(const std::function<bool()>& call)>;

/// `access` with every call made through `guard`.
DeviceFileAccess Guarded(DeviceFileAccess access, AccessGuard guard);

/// A device of the device library: its ranged read, and its copy where the
/// library has no ranged read. Calls on the device from a loader thread are
/// the caller's to order with other users of the device.
DeviceFileAccess LibraryAccess(PodDevice* device);

enum class LoadOutcome {
  kMade,         // made from the device (and stored in the cache)
  kCached,       // taken from the cache
  kVideo,        // a video: never read, shows the video placeholder
  kUnsupported,  // a type without thumbnails: never read, keeps the placeholder
  kFailed,       // unreadable or undecodable: keeps the placeholder
  kStopped,      // abandoned for a new generation
};

struct LoadResult {
  LoadOutcome outcome = LoadOutcome::kFailed;
  RgbImage thumbnail;        // with kMade and kCached: fitted into 100 x 100
  uint64_t bytes_read = 0;   // from the device
  uint64_t duration_ms = 0;  // a video's length, where its file was read
};

/// One per loader thread; the cache may be shared. Copies share the download
/// folder, which the first download of any of them clears of leftovers.
class ThumbnailLoader {
 public:
  /// `cache` may be null. `download_folder` (for instance the device's
  /// working folder + "/photo") is made, with its parents, when a download
  /// needs it; it holds a copy only while its thumbnail is being made.
  ThumbnailLoader(DeviceFileAccess access, std::shared_ptr<ThumbnailCache> cache,
                  std::string download_folder);

  /// The thumbnail of the picture at `path` of `size` bytes (as the
  /// catalogue says; 0 makes it unreadable) and `date`. `stop` is asked
  /// between reads and, through StopAwareProgress, during a download.
  LoadResult Load(const std::string& path, uint64_t size, const std::string& date,
                  const StopCheck& stop);
  /// Every read and download from here on goes through `guard`.
  void Guard(AccessGuard guard) { access_ = Guarded(std::move(access_), std::move(guard)); }

 private:
  LoadResult Download(const std::string& path, const PictureKey& key, const StopCheck& stop);
  void RemoveLeftovers();
  void RemoveLeftoversNow();
  /// The side thumbnails are made at: the cache's.
  int Side() const { return cache_ ? cache_->side() : kThumbnailSide; }

  DeviceFileAccess access_;
  std::shared_ptr<ThumbnailCache> cache_;
  std::string download_folder_;
  /// Shared by copies: a copy never clears what another is working on.
  std::shared_ptr<std::once_flag> cleaned_ = std::make_shared<std::once_flag>();
};

/// A progress callback for the device library's file copy: abandons the copy
/// (returns -1) once the StopCheck of the load running on this thread says
/// so.
int StopAwareProgress(uint64_t total, uint64_t done, uint8_t state, void* user);

}  // namespace pictures

#endif
