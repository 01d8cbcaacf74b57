#include "file_copy.h"

#include <fcntl.h>
#include <glidepath/local_files.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "path_rules.h"

namespace glidepath {
namespace {

constexpr int kMaxTreeDepth = 64;

// Why the last local write, open or close failed: a full disk is told apart
// so that an export can stop at once instead of failing file after file.
CopyResult TargetFailure() {
  return errno == ENOSPC || errno == EDQUOT ? kCopyNoSpace : kCopyNoTarget;
}

CopyResult CopyTree(MediaSource& source, const std::string& folder, const std::string& destination,
                    PodProgressCallback callback, int depth) {
  if (depth > kMaxTreeDepth) return kCopyBadPath;
  std::vector<SourceEntry> entries;
  if (!source.List(folder, &entries)) return kCopyNoSource;
  for (SourceEntry& entry : entries) {
    if (!IsPlainName(entry.name)) return kCopyBadPath;
    std::string from = JoinPath(folder, entry.name);
    if (!entry.has_stat && !source.Stat(from, &entry)) return kCopyNoSource;
    std::string to = JoinPath(destination, entry.name);
    CopyResult result = kCopyOk;
    if (entry.kind == SourceEntry::kFolder) {
      if (mkdir(to.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(to))) {
        return TargetFailure();
      }
      result = CopyTree(source, from, to, callback, depth + 1);
    } else if (entry.kind == SourceEntry::kFile) {
      if (callback != nullptr && callback(0, 0, 0, nullptr) == -1) return kCopyAbandoned;
      result = CopyDeviceFile(source, from, to, callback);
    }
    if (result != kCopyOk) return result;
  }
  return kCopyOk;
}

}  // namespace

CopyResult CopyDeviceFile(MediaSource& source, const std::string& device_path,
                          const std::string& destination, PodProgressCallback callback) {
  std::string path = NormalizeDevicePath(device_path);
  if (path.empty()) return kCopyBadPath;
  if (destination.empty()) return kCopyNoTarget;
  std::unique_ptr<SourceFile> in = source.Open(path);
  if (!in) return kCopyNoSource;

  std::string temp;
  int fd = CreateSiblingTemp(destination, &temp);
  if (fd < 0) {
    CopyResult failure = TargetFailure();
    in->Close();
    return failure;
  }

  // A dropped link can pass for a good read; only a clean end (a read of no
  // bytes), a clean close and the full byte count make the copy trustworthy.
  // More bytes than the device reported end the copy at once, so that a file
  // that never ends cannot fill the disk.
  const uint64_t total = in->size();
  uint64_t done = 0;
  CopyResult result = kCopyOk;
  std::unique_ptr<char[]> buffer(new char[kCopyChunk]);
  for (;;) {
    uint32_t got = 0;
    if (!in->Read(buffer.get(), kCopyChunk, &got) || got > total - done) {
      result = kCopyBroken;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(fd, buffer.get(), got)) {
      result = TargetFailure();
      break;
    }
    done += got;
    if (callback != nullptr && callback(total, done, 0, nullptr) == -1) {
      result = kCopyAbandoned;
      break;
    }
  }
  bool closed = in->Close();
  if (result == kCopyOk && (!closed || done != total)) result = kCopyBroken;
  if (close(fd) != 0 && result == kCopyOk) result = TargetFailure();
  if (result == kCopyOk && rename(temp.c_str(), destination.c_str()) != 0) result = kCopyNoTarget;
  if (result != kCopyOk) {
    unlink(temp.c_str());
    return result;
  }
  if (callback != nullptr) callback(total, done, 1, nullptr);
  return kCopyOk;
}

CopyResult CopyDeviceTree(MediaSource& source, const std::string& device_folder,
                          const std::string& destination, PodProgressCallback callback) {
  std::string folder = NormalizeDevicePath(device_folder);
  if (folder.empty()) return kCopyBadPath;
  SourceEntry top;
  if (!source.Stat(folder, &top) || top.kind != SourceEntry::kFolder) return kCopyNoSource;
  bool created = mkdir(destination.c_str(), 0777) == 0;
  if (!created && !IsDirectory(destination)) return kCopyNoTarget;
  CopyResult result = CopyTree(source, folder, destination, callback, 0);
  if (result != kCopyOk && created) RemoveTree(destination);
  return result;
}

}  // namespace glidepath
