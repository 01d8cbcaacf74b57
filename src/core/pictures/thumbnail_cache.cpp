// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/thumbnail_cache.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "core/pictures/jpeg_codec.h"

namespace pictures {

namespace fs = std::filesystem;

namespace {

constexpr int kQuality = 85;
// SHA-256 gives 64 hex digits, of which a name keeps the first 32, that is 128 bits.
constexpr size_t kHashDigits = 32;
constexpr const char kExtension[] = ".jpg";
// Written under this prefix and renamed when whole, so that a file under a
// cache name is always complete.
constexpr const char kPartPrefix[] = ".part-";

// Tells the cache's own files from others in the folder. A name is 32 lowercase hex digits and
// ".jpg", 36 characters in all; what does not match is neither counted nor evicted.
bool IsCacheName(const std::string& name) {
  // Less one for the terminating zero that sizeof counts.
  const size_t extension = sizeof kExtension - 1;
  // The length comes first, so the scan of 32 characters below stays inside the string.
  if (name.size() != kHashDigits + extension ||
      name.compare(kHashDigits, extension, kExtension) != 0) {
    return false;
  }
  return std::all_of(name.begin(), name.begin() + kHashDigits,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Ticks of the same clock as the files' modification times, so that entries read from disk and
// entries used in this run sort together.
int64_t Now() { return fs::file_time_type::clock::now().time_since_epoch().count(); }

// Creates the file and fails if it already exists ("x"), so Store removes an old part file first.
// On a failed write the partial file stays for the caller to remove.
bool WriteWhole(const fs::path& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes the last buffered bytes and can fail where fwrite did not, on a full disk for
  // instance. It stands first so that a short write closes the file too.
  return (std::fclose(file) == 0) && written;
}

}  // namespace

std::string ThumbnailCache::FolderOf(const std::string& working_folder) {
  return (fs::path(working_folder) / "thumbnails").string();
}

std::string ThumbnailCache::FileNameOf(const PictureKey& key) {
  // The path's length first, so that no two keys give the same text.
  const std::string text = std::to_string(key.path.size()) + ':' + key.path + '|' +
                           std::to_string(key.size) + '|' + key.date;
  // GLib allocates the digest, and g_free must release it once the name is copied. A path
  // "/a/b.jpg" of 1200 bytes with date "d" is hashed as "8:/a/b.jpg|1200|d".
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string name(digest, kHashDigits);
  g_free(digest);
  return name + kExtension;
}

ThumbnailCache::ThumbnailCache(std::string folder, uint64_t cap_bytes, int side)
    : folder_(std::move(folder)), cap_(cap_bytes), side_(side) {}

// The caller holds mutex_. A failure leaves ready_ false, so the next call tries the folder again.
bool ThumbnailCache::ReadyLocked() {
  if (ready_) return true;
  std::error_code error;
  fs::create_directories(folder_, error);
  // Decides by the folder itself, not by what create_directories returned, which is also false
  // when the folder was there before.
  if (!fs::is_directory(folder_, error)) return false;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Store calls this method before it writes, so no part file of this object exists yet during
    // the scan.
    if (name.rfind(kPartPrefix, 0) == 0) {
      fs::remove(it->path(), error);  // left by a program that ended while writing
      error.clear();
      continue;
    }
    if (!IsCacheName(name) || !it->is_regular_file(error)) continue;
    const uint64_t bytes = it->file_size(error);
    const fs::file_time_type used = it->last_write_time(error);
    // A file whose size or date cannot be read is left out, and the error is cleared because the
    // loop's condition would otherwise end the scan.
    if (error) {
      error.clear();
      continue;
    }
    entries_[name] = {bytes, used.time_since_epoch().count()};
    total_ += bytes;
  }
  ready_ = true;
  // The folder may hold more than this object's cap, for example after the cap was lowered.
  EvictLocked();
  return true;
}

// Keeps total_ equal to the sum of the entries' bytes. An unknown name changes nothing, so Store
// can call it for a new picture too.
void ThumbnailCache::Forget(const std::string& name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return;
  total_ -= it->second.bytes;
  entries_.erase(it);
}

bool ThumbnailCache::Load(const PictureKey& key, RgbImage* thumbnail) {
  // Held while the file is read and decoded, so that no Store or eviction of another thread
  // replaces or removes it meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string name = FileNameOf(key);
  if (!ReadyLocked() || entries_.count(name) == 0) return false;
  const fs::path path = fs::path(folder_) / name;
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
  RgbImage stored;
  std::error_code error;
  // An empty vector also stands for a file that could not be opened. Whatever fails here leaves
  // both the disk and the index, so the picture is made anew and stored again.
  if (bytes.empty() || !DecodeJpeg(bytes.data(), bytes.size(), side_, &stored) ||
      stored.width > side_ || stored.height > side_) {
    fs::remove(path, error);
    Forget(name);
    return false;
  }
  // Its date says when it was last used: eviction goes by it.
  fs::last_write_time(path, fs::file_time_type::clock::now(), error);
  // The index gets the new time as well, since eviction in this run sorts by entries_ and only a
  // later start reads the file dates.
  entries_[name].used = Now();
  *thumbnail = std::move(stored);
  return true;
}

bool ThumbnailCache::Store(const PictureKey& key, const RgbImage& thumbnail) {
  if (thumbnail.empty() || thumbnail.width > side_ || thumbnail.height > side_) {
    return false;
  }
  // Encoded before the lock is taken, so that other threads can use the cache meanwhile.
  const std::string bytes = EncodeJpeg(thumbnail, kQuality);
  if (bytes.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ReadyLocked()) return false;
  const std::string name = FileNameOf(key);
  const fs::path part = fs::path(folder_) / (kPartPrefix + name);
  std::error_code error;
  fs::remove(part, error);
  if (!WriteWhole(part, bytes)) {
    fs::remove(part, error);
    return false;
  }
  // On POSIX systems the rename replaces an older file of the same name in one step.
  fs::rename(part, fs::path(folder_) / name, error);
  if (error) {
    fs::remove(part, error);
    return false;
  }
  // Takes off the bytes of a replaced file before the new ones are added: 3000 replaced by 2500
  // lowers total_ by 500.
  Forget(name);
  entries_[name] = {bytes.size(), Now()};
  total_ += bytes.size();
  EvictLocked();
  return true;
}

void ThumbnailCache::EvictLocked() {
  if (total_ <= cap_) return;
  // Down to nine tenths of the cap, so that eviction does not run on every
  // store once the cache is full.
  const uint64_t goal = cap_ - cap_ / 10;
  // Holds copies of the names, because Forget erases from entries_ while the loop below runs.
  // Pairs sort by time, then by name where times are equal.
  std::vector<std::pair<int64_t, std::string>> by_use;
  by_use.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) by_use.emplace_back(entry.used, name);
  std::sort(by_use.begin(), by_use.end());
  std::error_code error;
  for (const auto& [used, name] : by_use) {
    if (total_ <= goal) break;
    fs::remove(fs::path(folder_) / name, error);
    Forget(name);
  }
}

uint64_t ThumbnailCache::bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first call may scan the folder. If that cannot be made, the answer is 0.
  ReadyLocked();
  return total_;
}

size_t ThumbnailCache::files() {
  std::lock_guard<std::mutex> lock(mutex_);
  ReadyLocked();
  return entries_.size();
}

}  // namespace pictures
