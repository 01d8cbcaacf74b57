// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/thumbnail_loader.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/pictures/picture_kind.h"
#include "core/pictures/thumbnail_maker.h"
#include "core/pictures/video_thumbnail.h"

namespace pictures {

namespace fs = std::filesystem;

namespace {

constexpr const char kDownloadExtension[] = ".download";
// The device library's copy writes under ".glidepath-<pid>-<n>.part" and
// removes it when it fails; only a program that ended mid-copy leaves one,
// and a copy of a picture never runs this long.
constexpr auto kStalePartAge = std::chrono::hours(1);

// The stop check of the load running on this thread, for the copy's progress
// callback, which the device library calls without a context.
thread_local const StopCheck* t_copy_stop = nullptr;

// Publishes a stop check to StopAwareProgress for the length of one copy. It keeps only a pointer,
// so the check must outlive the scope, and the scope must end on the thread that began it.
class CopyStopScope {
 public:
  explicit CopyStopScope(const StopCheck& stop) : saved_(t_copy_stop) { t_copy_stop = &stop; }
  ~CopyStopScope() { t_copy_stop = saved_; }
  CopyStopScope(const CopyStopScope&) = delete;
  CopyStopScope& operator=(const CopyStopScope&) = delete;

 private:
  // Put back at the end, so that a scope inside another does not cut the outer one off from its
  // check.
  const StopCheck* saved_;
};

// An empty function means that the load cannot be stopped.
bool Stopped(const StopCheck& stop) { return stop && stop(); }

bool EndsWith(const std::string& text, const std::string& end) {
  // The length is compared first, since the unsigned subtraction would wrap for a text shorter
  // than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Finds its check through the thread, so it works only when the library calls it on the thread
// that started the copy. Outside a CopyStopScope it returns 0 and the copy goes on.
int StopAwareProgress(uint64_t, uint64_t, uint8_t, void*) {
  return t_copy_stop != nullptr && Stopped(*t_copy_stop) ? -1 : 0;
}

// Wraps only the functions that are set. An empty `read` must stay empty, because Load chooses
// between ranged reads and a download by it.
DeviceFileAccess Guarded(DeviceFileAccess access, AccessGuard guard) {
  if (!guard) return access;
  DeviceFileAccess guarded;
  if (access.read) {
    guarded.read = [read = std::move(access.read), guard](const std::string& path, uint64_t offset,
                                                          uint32_t length, uint8_t* buffer,
                                                          uint32_t* got) {
      // The guard surrounds one range, not a whole picture, so other users of the device can get
      // in between two reads. A refusal looks to the reader like a failed read.
      return guard([&] { return read(path, offset, length, buffer, got); });
    };
  }
  if (access.download) {
    guarded.download = [download = std::move(access.download), guard](const std::string& path,
                                                                      const std::string& local) {
      return guard([&] { return download(path, local); });
    };
  }
  return guarded;
}

// The functions keep the bare pointer, so the device must outlive every loader that holds them. A
// null device gives an access with neither function, with which Load makes nothing.
DeviceFileAccess LibraryAccess(PodDevice* device) {
  DeviceFileAccess access;
  if (device == nullptr) return access;
  // Left empty when the library offers no ranged read, which sends Load to the download instead.
  if (device->ReadFileRange != nullptr) {
    access.read = [device](const std::string& path, uint64_t offset, uint32_t length,
                           uint8_t* buffer, uint32_t* got) {
      return device->ReadFileRange(device, path.c_str(), offset, length, buffer, got) == 0;
    };
  }
  access.download = [device](const std::string& path, const std::string& local) {
    return device->ExportFile(device, path.c_str(), local.c_str(), &StopAwareProgress) == 0;
  };
  return access;
}

ThumbnailLoader::ThumbnailLoader(DeviceFileAccess access, std::shared_ptr<ThumbnailCache> cache,
                                 std::string download_folder)
    : access_(std::move(access)),
      cache_(std::move(cache)),
      download_folder_(std::move(download_folder)) {}

// Goes from the cheapest answer to the dearest: the kind of the file, the stop check, the cache,
// and the device last. With neither `read` nor `download` the outcome stays kFailed.
LoadResult ThumbnailLoader::Load(const std::string& path, uint64_t size, const std::string& date,
                                 const StopCheck& stop) {
  LoadResult result;
  const PictureKind kind = PictureKindOf(path);
  // A video is read by ranges only, never downloaded.
  if (kind == PictureKind::kVideo && !access_.read) {
    result.outcome = LoadOutcome::kVideo;
    return result;
  }
  if (kind != PictureKind::kVideo && !HasThumbnail(kind)) {
    result.outcome = LoadOutcome::kUnsupported;
    return result;
  }
  if (Stopped(stop)) {
    result.outcome = LoadOutcome::kStopped;
    return result;
  }
  const PictureKey key{path, size, date};
  // A cached video comes back with duration_ms 0, as the cache keeps only the picture.
  if (cache_ && cache_->Load(key, &result.thumbnail)) {
    result.outcome = LoadOutcome::kCached;
    return result;
  }
  if (access_.read) {
    const auto& read = access_.read;
    // The reader borrows `read` and `path` by reference, which is enough as it lives only in this
    // block.
    FileReader file(
        [&read, &path](uint64_t offset, uint32_t length, uint8_t* buffer, uint32_t* got) {
          return read(path, offset, length, buffer, got);
        },
        size, stop);
    const MakeOutcome made =
        kind == PictureKind::kVideo
            ? MakeVideoThumbnail(file, &result.thumbnail, &result.duration_ms, Side())
            : MakeThumbnail(kind, file, &result.thumbnail, Side());
    // Set whatever the outcome, so that a failed or stopped load still reports what it fetched.
    result.bytes_read = file.bytes_fetched();
    // A video that gives no picture ends as kVideo, not kFailed, and so keeps the video
    // placeholder.
    result.outcome = made == MakeOutcome::kMade      ? LoadOutcome::kMade
                     : made == MakeOutcome::kStopped ? LoadOutcome::kStopped
                     : kind == PictureKind::kVideo   ? LoadOutcome::kVideo
                                                     : LoadOutcome::kFailed;
  } else if (access_.download) {
    result = Download(path, key, stop);
  }
  // Thumbnails from both ways are stored here. The result of Store is ignored: a cache that cannot
  // be written does not spoil a finished thumbnail.
  if (result.outcome == LoadOutcome::kMade && cache_) cache_->Store(key, result.thumbnail);
  return result;
}

// Copies the whole file, makes the thumbnail from the copy and removes it again on success and
// failure alike. Storing is left to Load.
LoadResult ThumbnailLoader::Download(const std::string& path, const PictureKey& key,
                                     const StopCheck& stop) {
  LoadResult result;
  std::error_code error;
  fs::create_directories(download_folder_, error);
  // Before the copy starts, so that the cleaning cannot take the file this load is about to write.
  RemoveLeftovers();
  // A name of our own, never one taken from the device path.
  std::string name = ThumbnailCache::FileNameOf(key);
  // Swaps ".jpg" for the download ending, which RemoveLeftoversNow knows: 32 hex digits, then
  // ".download".
  name = name.substr(0, name.rfind('.')) + kDownloadExtension;
  const std::string local = (fs::path(download_folder_) / name).string();
  bool copied = false;
  {
    // The scope ends with the copy; the decoding below gets the same check through its FileReader.
    CopyStopScope scope(stop);
    copied = access_.download(path, local);
  }
  if (copied) {
    // The size of the copy itself is used, not the one the catalogue gave.
    const uint64_t size = fs::file_size(local, error);
    if (!error) {
      FileReader file(LocalFileRead(local), size, stop);
      const MakeOutcome made = MakeThumbnail(PictureKindOf(path), file, &result.thumbnail, Side());
      result.outcome = made == MakeOutcome::kMade ? LoadOutcome::kMade : LoadOutcome::kFailed;
      result.bytes_read = size;
    }
  }
  // The copy served its purpose: only the thumbnail is kept.
  fs::remove(local, error);
  // Asked last, so that a stop overrides the outcome set above, even kMade; Load then stores
  // nothing.
  if (Stopped(stop)) result.outcome = LoadOutcome::kStopped;
  return result;
}

void ThumbnailLoader::RemoveLeftovers() {
  // Copies of the loader share the flag. A second thread arriving during the cleaning waits for
  // its end, so no download begins while files are being removed.
  std::call_once(*cleaned_, [this] { RemoveLeftoversNow(); });
}

void ThumbnailLoader::RemoveLeftoversNow() {
  std::error_code error;
  // A part file counts as left over only if last written before this moment, because a younger one
  // may belong to a copy still running. Files with the download ending go at any age.
  const auto stale = fs::file_time_type::clock::now() - kStalePartAge;
  for (fs::directory_iterator it(download_folder_, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A separate error code, so that one file's failure does not end the loop, which watches
    // `error`.
    std::error_code ignored;
    const bool ours = EndsWith(name, kDownloadExtension) ||
                      (name.rfind(".glidepath-", 0) == 0 && EndsWith(name, ".part") &&
                       it->last_write_time(ignored) < stale);
    if (ours && it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
  }
}

}  // namespace pictures
