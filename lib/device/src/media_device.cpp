// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_device.h"

#include <glidepath/local_files.h>

#include "device_info.h"
#include "file_copy.h"
#include "folder_source.h"
#include "path_rules.h"
#include "plist_values.h"

namespace glidepath {

// Builds the catalogues on first use and shares one immutable copy. The lock is held through the
// whole read, so a second caller waits instead of starting a parallel read. Returns null when the
// device is not open or was lost during the read.
std::shared_ptr<const Catalogs> MediaDevice::EnsureCatalogs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!catalogs_ && open_source() != nullptr) {
    // mutex_ is held here and is not recursive, so an override of ReadCatalogs must not call
    // ForgetCatalogs, GetInfo or GetCatalog.
    auto built = std::make_shared<const Catalogs>(ReadCatalogs());
    // Catalogues read from a device that went away half-way are not kept:
    // they would show it with parts missing.
    if (Status() != POD_STATUS_GONE) {
      catalogs_ = std::move(built);
      handed_out_ = 0;
    }
  }
  return catalogs_;
}

void MediaDevice::ForgetCatalogs() {
  std::lock_guard<std::mutex> lock(mutex_);
  catalogs_.reset();
}

plist_t MediaDevice::GetInfo() {
  // Facts are fetched first, so a device without them costs no catalogue read. Missing catalogues
  // still give an answer, with default usage figures.
  PlistHandle facts(Facts());
  if (!facts) return nullptr;
  std::shared_ptr<const Catalogs> catalogs = EnsureCatalogs();
  return BuildDeviceInfo(facts.get(), catalogs ? SumUsage(*catalogs) : MediaUsage());
}

int MediaDevice::ExportFile(const char* source, const char* destination,
                            PodProgressCallback callback, bool replace) {
  MediaSource* media = open_source();
  if (media == nullptr) return kCopyNoSource;
  if (source == nullptr || destination == nullptr) return kCopyBadPath;
  return CopyDeviceFile(*media, source, destination, callback, replace);
}

int MediaDevice::ExportFileTo(const char* source, int fd, PodProgressCallback callback,
                              uint64_t* written) {
  if (written == nullptr) return kCopyNoTarget;
  *written = 0;
  // *written is already cleared here, so it reads 0 when one of the checks below fails.
  MediaSource* media = open_source();
  if (media == nullptr) return kCopyNoSource;
  if (source == nullptr) return kCopyBadPath;
  return CopyDeviceFileTo(*media, source, fd, callback, written);
}

int MediaDevice::ExportDirectory(const char* source, const char* destination,
                                 PodProgressCallback callback) {
  MediaSource* media = open_source();
  if (media == nullptr) return kCopyNoSource;
  if (source == nullptr || destination == nullptr) return kCopyBadPath;
  return CopyDeviceTree(*media, source, destination, callback);
}

int MediaDevice::ReadFileRange(const char* source, uint64_t offset, uint32_t length, void* buffer,
                               uint32_t* got) {
  if (got == nullptr) return kCopyNoTarget;
  *got = 0;
  MediaSource* media = open_source();
  if (media == nullptr) return kCopyNoSource;
  if (source == nullptr) return kCopyBadPath;
  // A null buffer passes only with a length of 0, where there is nothing to store.
  if (buffer == nullptr && length > 0) return kCopyNoTarget;
  return ReadDeviceRange(*media, source, offset, length, static_cast<char*>(buffer), got);
}

plist_t MediaDevice::GetCatalog(Category category, uint32_t first, uint32_t count) {
  std::shared_ptr<const Catalogs> catalogs = EnsureCatalogs();
  if (!catalogs) return nullptr;
  // The list is built outside the lock: the local shared pointer keeps the catalogues alive even
  // if another thread drops them meanwhile.
  plist_t list = CatalogToPlist(*catalogs, category, first, count);
  if (first == 0 && count == 0) {
    // A large library's catalogues take hundreds of megabytes: once the
    // program holds every list, a second copy here only costs memory. A
    // later request reads the device again.
    constexpr uint32_t kEvery = (1u << kCatalogCategories) - 1;
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have dropped or rebuilt the catalogues since, and a list from an old set
    // must not count towards the new one. With three categories, say, the bits 1, 2 and 4 must add
    // up to 7.
    if (catalogs_ == catalogs) {
      handed_out_ |= 1u << static_cast<int>(category);
      if (handed_out_ == kEvery) catalogs_.reset();
    }
  }
  return list;
}

namespace {

class FolderDevice : public MediaDevice {
 public:
  // An unusable folder leaves source_ null; the constructor does not fail, and Init then answers 3
  // and Status reports the device as gone.
  explicit FolderDevice(const std::string& value) {
    std::string root = RealPath(value);
    if (IsDirectory(root)) source_.reset(new FolderSource(root));
  }

  int Init(const char*) override { return source_ ? 0 : 3; }
  int Status() override { return source_ ? POD_STATUS_READY : POD_STATUS_GONE; }

  bool OpenDatabase(const std::string& device_path, SqliteDb* db) override {
    std::string local = source_->Resolve(device_path);
    if (local.empty() || !IsRegularFile(local)) return false;
    SourceEntry wal;
    // With no log, or an empty one, the database file alone is complete and is opened in place.
    if (!source_->Stat(device_path + "-wal", &wal) || wal.kind != SourceEntry::kFile ||
        wal.size == 0) {
      return db->Open(local, true);
    }
    // Changes still in the write-ahead log are only seen by a connection that
    // may write the log's index, so the pair is read from a private copy and
    // nothing is created beside the device's files.
    std::string folder = MakeTempDir("glidepath-db");
    if (folder.empty()) return db->Open(local, true);
    // Registered before anything is copied, so db knows the folder even when a copy fails and this
    // returns early.
    db->RemoveOnClose(folder);
    // The copies keep their names paired, X and X-wal, because SQLite finds the log by the
    // database's file name.
    std::string copy = JoinPath(folder, BaseName(local));
    if (CopyDeviceFile(*source_, device_path, copy, nullptr) != kCopyOk ||
        CopyDeviceFile(*source_, device_path + "-wal", copy + "-wal", nullptr) != kCopyOk) {
      return false;
    }
    return db->Open(copy, false);
  }

  std::string FetchLocal(const std::string& device_path) override {
    return source_->Resolve(device_path);
  }
  void ReleaseLocal(const std::string&) override {}

 protected:
  MediaSource* open_source() override { return source_.get(); }
  plist_t Facts() override { return source_ ? FolderFacts(source_->root()) : nullptr; }

 private:
  std::unique_ptr<FolderSource> source_;
};

}  // namespace

std::unique_ptr<MediaDevice> NewFolderDevice(const std::string& value) {
  return std::unique_ptr<MediaDevice>(new FolderDevice(value));
}

}  // namespace glidepath
