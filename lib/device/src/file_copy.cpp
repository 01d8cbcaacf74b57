// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_copy.h"

#include <fcntl.h>
#include <glidepath/local_files.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "path_rules.h"

namespace glidepath {
namespace {

constexpr int kMaxTreeDepth = 64;

bool IsFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Why the last local write, open or close failed: a full disk is told apart
// so that an export can stop at once instead of failing file after file.
CopyResult TargetFailure() { return IsFull(errno) ? kCopyNoSpace : kCopyNoTarget; }

// Moves the next piece of the file into `out`; `got` 0 means the clean end.
// A file of this computer is copied by the kernel, so that its bytes do not
// pass through this process; where the two file systems do not allow that,
// it is read and written.
CopyResult NextChunk(SourceFile& in, int out, bool first, bool* in_kernel,
                     std::unique_ptr<char[]>* buffer, uint32_t* got) {
  *got = 0;
  while (*in_kernel) {
    ssize_t n = copy_file_range(in.LocalFd(), nullptr, out, nullptr, kCopyChunk, 0);
    if (n >= 0) {
      *got = static_cast<uint32_t>(n);
      return kCopyOk;
    }
    if (errno == EINTR) continue;
    if (!first || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                   errno != EBADF)) {
      return IsFull(errno) ? kCopyNoSpace : kCopyBroken;
    }
    *in_kernel = false;
  }
  if (!*buffer) buffer->reset(new char[kCopyChunk]);
  if (!in.Read(buffer->get(), kCopyChunk, got)) return kCopyBroken;
  if (*got > 0 && !WriteAll(out, buffer->get(), *got)) return TargetFailure();
  return kCopyOk;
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

// Copies a device file into `fd`, reporting progress while it runs but not
// its end, which the caller tells once the copy is where it belongs.
// `from` bytes of it are in `fd` already, read from a file of `size` bytes.
CopyResult CopyInto(MediaSource& source, const std::string& device_path, int fd,
                    PodProgressCallback callback, uint64_t* written, uint64_t* total_out,
                    uint64_t from = 0, uint64_t size = 0) {
  *written = 0;
  std::string path = NormalizeDevicePath(device_path);
  if (path.empty()) return kCopyBadPath;
  if (fd < 0) return kCopyNoTarget;
  std::unique_ptr<SourceFile> in = source.Open(path);
  if (!in) return kCopyNoSource;
  // A file that changed since its head was read would come out mixed.
  if (from > 0 && (in->size() != size || !in->Seek(from))) {
    in->Close();
    return kCopyBroken;
  }

  // A dropped link can pass for a good read; only a clean end (a read of no
  // bytes), a clean close and the full byte count make the copy trustworthy.
  // More bytes than the device reported end the copy at once, so that a file
  // that never ends cannot fill the disk.
  const uint64_t total = in->size();
  *total_out = total;
  uint64_t done = from;
  CopyResult result = kCopyOk;
  bool in_kernel = from == 0 && in->LocalFd() >= 0;
  std::unique_ptr<char[]> buffer;
  for (;;) {
    uint32_t got = 0;
    result = NextChunk(*in, fd, done == 0, &in_kernel, &buffer, &got);
    if (result == kCopyOk && got > total - done) result = kCopyBroken;
    if (result != kCopyOk || got == 0) break;
    done += got;
    if (callback != nullptr && callback(total, done, 0, nullptr) == -1) {
      result = kCopyAbandoned;
      break;
    }
  }
  bool closed = in->Close();
  if (result == kCopyOk && (!closed || done != total)) result = kCopyBroken;
  if (result == kCopyOk) *written = done;
  return result;
}

}  // namespace

CopyResult CopyDeviceFileTo(MediaSource& source, const std::string& device_path, int fd,
                            PodProgressCallback callback, uint64_t* written) {
  uint64_t total = 0;
  const CopyResult result = CopyInto(source, device_path, fd, callback, written, &total);
  if (result == kCopyOk && callback != nullptr) callback(total, *written, 1, nullptr);
  return result;
}

CopyResult CopyDeviceFileRest(MediaSource& source, const std::string& device_path, int fd,
                              uint64_t from, uint64_t size, PodProgressCallback callback,
                              uint64_t* written) {
  uint64_t total = 0;
  const CopyResult result =
      CopyInto(source, device_path, fd, callback, written, &total, from, size);
  if (result == kCopyOk && callback != nullptr) callback(total, *written, 1, nullptr);
  return result;
}

CopyResult ReadDeviceHead(MediaSource& source, const std::string& device_path, uint64_t limit,
                          std::string* head, uint64_t* size, const std::atomic<bool>& cancel) {
  head->clear();
  *size = 0;
  std::string path = NormalizeDevicePath(device_path);
  if (path.empty()) return kCopyBadPath;
  std::unique_ptr<SourceFile> in = source.Open(path);
  if (!in) return kCopyNoSource;
  const uint64_t file_size = in->size();
  const uint64_t wanted = std::min(file_size, limit);
  head->resize(wanted);
  uint64_t done = 0;
  CopyResult result = kCopyOk;
  while (result == kCopyOk && done < wanted) {
    if (cancel) {
      result = kCopyAbandoned;
      break;
    }
    uint32_t part = 0;
    const uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(wanted - done, kCopyChunk));
    if (!in->Read(&(*head)[done], ask, &part) || part > wanted - done || part == 0) {
      result = kCopyBroken;
      break;
    }
    done += part;
  }
  // A whole file counts only with its clean end, as a copy does.
  if (result == kCopyOk && wanted == file_size) {
    char extra = 0;
    uint32_t part = 0;
    if (!in->Read(&extra, 1, &part) || part != 0) result = kCopyBroken;
  }
  const bool closed = in->Close();
  if (result == kCopyOk && !closed) result = kCopyBroken;
  if (result != kCopyOk) {
    head->clear();
    return result;
  }
  *size = file_size;
  return kCopyOk;
}

CopyResult CopyDeviceFile(MediaSource& source, const std::string& device_path,
                          const std::string& destination, PodProgressCallback callback,
                          bool replace) {
  if (NormalizeDevicePath(device_path).empty()) return kCopyBadPath;
  if (destination.empty()) return kCopyNoTarget;
  std::string temp;
  int fd = CreateSiblingTemp(destination, &temp);
  if (fd < 0) return TargetFailure();
  uint64_t written = 0, total = 0;
  CopyResult result = CopyInto(source, device_path, fd, callback, &written, &total);
  if (close(fd) != 0 && result == kCopyOk) result = TargetFailure();
  if (result == kCopyOk) {
    int placed = replace ? (rename(temp.c_str(), destination.c_str()) == 0 ? 0 : errno)
                         : RenameNoReplace(temp, destination);
    if (placed != 0) result = placed == EEXIST && !replace ? kCopyExists : kCopyNoTarget;
  }
  if (result != kCopyOk) {
    unlink(temp.c_str());
    return result;
  }
  if (callback != nullptr) callback(total, written, 1, nullptr);
  return kCopyOk;
}

CopyResult ReadDeviceRange(MediaSource& source, const std::string& device_path, uint64_t offset,
                           uint32_t length, char* buffer, uint32_t* got) {
  *got = 0;
  std::string path = NormalizeDevicePath(device_path);
  if (path.empty()) return kCopyBadPath;
  std::unique_ptr<SourceFile> in = source.Open(path);
  if (!in) return kCopyNoSource;
  const uint64_t size = in->size();
  const uint32_t wanted =
      offset >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
  uint32_t done = 0;
  bool ok = wanted == 0 || offset == 0 || in->Seek(offset);
  while (ok && done < wanted) {
    uint32_t part = 0;
    ok = in->Read(buffer + done, std::min(wanted - done, kCopyChunk), &part) &&
         part <= wanted - done;
    if (part == 0) break;
    done += part;
  }
  // A link that drops mid-reply can pass for a full read: only the close
  // tells, so it must succeed too.
  bool closed = in->Close();
  if (!ok || !closed || done != wanted) return kCopyBroken;
  *got = done;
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
