// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "path_rules.h"

namespace glidepath {
namespace {

void FillFromStat(const struct stat& st, SourceEntry* entry) {
  entry->kind = S_ISREG(st.st_mode)   ? SourceEntry::kFile
                : S_ISDIR(st.st_mode) ? SourceEntry::kFolder
                                      : SourceEntry::kOther;
  entry->has_stat = true;
  entry->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  entry->mtime = st.st_mtime;
}

class LocalFile : public SourceFile {
 public:
  LocalFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~LocalFile() override { Close(); }
  uint64_t size() const override { return size_; }
  bool Read(char* data, uint32_t length, uint32_t* got) override {
    *got = 0;
    for (;;) {
      ssize_t n = read(fd_, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      *got = static_cast<uint32_t>(n);
      return true;
    }
  }
  bool Seek(uint64_t offset) override {
    return offset <= static_cast<uint64_t>(INT64_MAX) &&
           lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }
  int LocalFd() const override { return fd_; }
  bool Close() override {
    if (fd_ < 0) return true;
    int result = close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
  uint64_t size_;
};

// Opens a normalised relative path below `root_fd` in one step, the kernel
// refusing any resolution that would leave the root.
int OpenBeneath(int root_fd, const std::string& relative, int flags) {
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how));
}

}  // namespace

FolderSource::FolderSource(std::string root, bool hold_root)
    : root_(std::move(root)),
      hold_root_(hold_root),
      root_fd_(hold_root ? open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1) {}

FolderSource::~FolderSource() {
  if (root_fd_ >= 0) close(root_fd_);
}

std::string FolderSource::Resolve(const std::string& path) const {
  std::string relative = path.empty() ? std::string() : NormalizeDevicePath(path);
  if (!path.empty() && relative.empty()) return std::string();
  std::string resolved = RealPath(JoinPath(root_, relative));
  return IsInside(root_, resolved) ? resolved : std::string();
}

bool FolderSource::List(const std::string& folder, std::vector<SourceEntry>* entries) {
  entries->clear();
  std::string local = Resolve(folder);
  if (local.empty()) return false;
  int dir_fd = open(local.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return false;
  }
  while (struct dirent* item = readdir(dir)) {
    SourceEntry entry;
    entry.name = item->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    struct stat st;
    if (fstatat(dir_fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link to a file in the device counts as that file. Links to folders
      // are not followed, as over AFC, so that no walk can loop.
      std::string target = RealPath(JoinPath(local, entry.name));
      if (!IsInside(root_, target) || stat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        continue;
      }
    }
    FillFromStat(st, &entry);
    entries->push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const SourceEntry& a, const SourceEntry& b) { return a.name < b.name; });
  return true;
}

bool FolderSource::Stat(const std::string& path, SourceEntry* entry) {
  std::string local = Resolve(path);
  struct stat st;
  if (local.empty() || stat(local.c_str(), &st) != 0) return false;
  entry->name = BaseName(local);
  FillFromStat(st, entry);
  return true;
}

std::unique_ptr<SourceFile> FolderSource::Open(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  const std::string relative = NormalizeDevicePath(path);
  if (relative.empty()) return nullptr;
  // Each file of an export is opened here: the kernel's confinement costs one
  // call where resolving and checking the path costs one per folder above it.
  // It also refuses absolute links that stay inside, and older kernels lack
  // it: then the path is resolved and checked as everywhere else.
  int root_fd = root_fd_;
  if (!hold_root_) root_fd = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int fd = root_fd >= 0 ? OpenBeneath(root_fd, relative, flags) : -1;
  if (!hold_root_ && root_fd >= 0) {
    const int saved = errno;
    close(root_fd);
    errno = saved;
  }
  if (fd < 0 && errno != ENOENT) {
    std::string local = Resolve(relative);
    if (local.empty()) return nullptr;
    // The resolved path has no links left; refuse one that appeared since.
    fd = open(local.c_str(), flags | O_NOFOLLOW);
  }
  if (fd < 0) return nullptr;
  struct stat st;
  int status_flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status_flags < 0 ||
      fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SourceFile>(new LocalFile(fd, static_cast<uint64_t>(st.st_size)));
}

bool FolderSource::LocalPath(const std::string& path, std::string* local) {
  *local = Resolve(path);
  return !local->empty();
}

}  // namespace glidepath
