// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/export/export_names.h"

namespace export_files {

// Checks what stands at a path, makes export folders and gives files their final names through
// direct POSIX calls, with failures handed back as errno values. A TempFile carries one copy: Open
// creates it beside the destination, the caller writes through fd() or path(), and a Place call
// links or renames it into view. fd_, named_ and placed_ together tell whether there is a
// descriptor to link, a name to rename or a leftover for Reset to unlink. An unnamed file has to
// be placed before Close, since its descriptor is the one hold on it.
bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsFolderEntry(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsEmptyFolder(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  // A folder that cannot be opened counts as not empty, so a true result means its entries were
  // really read.
  if (dir == nullptr) return false;
  bool empty = true;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

// Works upwards until a folder exists, then makes the missing ones on the way back: with just "/a"
// there, "/a/b/c" recurses to "/a", makes "/a/b", then "/a/b/c".
int MakeExportFolder(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st;
  // stat follows links, so a link to a folder is accepted as the export folder, unlike in
  // MakeSubFolder.
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const size_t slash = path.find_last_of('/');
  // A slash at position 0 means the parent is the root, which needs no making.
  if (slash != std::string::npos && slash > 0) {
    int parent = MakeExportFolder(path.substr(0, slash));
    if (parent != 0) return parent;
  }
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  // Another process may have made it meanwhile.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : errno;
}

int MakeSubFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno != EEXIST) return errno;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int RenameReplace(const std::string& source, const std::string& destination) {
  return rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

std::string FreeNumberedName(const std::string& destination) {
  const size_t slash = destination.rfind('/');
  // The folder part keeps its slash, so folder + numbered is a full path, and a bare name gets ""
  // in front.
  const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
  const std::string name = destination.substr(folder.size());
  for (unsigned k = 1; k < UINT_MAX; ++k) {
    const std::string numbered = export_names::NumberedName(name, k);
    if (numbered.size() > export_names::kMaxNameBytes) break;
    if (!EntryExists(folder + numbered)) return folder + numbered;
  }
  return std::string();
}

std::string AutoRename(const std::string& source, const std::string& destination) {
  // Only EEXIST comes round again, and the search then restarts at 1; other errors end it with
  // errno set for the caller.
  for (;;) {
    const std::string candidate = FreeNumberedName(destination);
    if (candidate.empty()) {
      errno = ENAMETOOLONG;
      return std::string();
    }
    // Another program may take the name between the look and the rename.
    const int result = glidepath::RenameNoReplace(source, candidate);
    if (result == 0) return candidate;
    if (result != EEXIST) {
      errno = result;
      return std::string();
    }
  }
}

namespace {

// "/x/a.mp3" gives "/x", "/a.mp3" gives "/" and "a.mp3" gives ".", so the result can always be
// opened as a folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

TempFile::~TempFile() { Reset(); }

void TempFile::Reset() {
  if (fd_ >= 0) close(fd_);
  // After a rename named_ still holds the old hidden name, which is no longer ours; placed_ keeps
  // it from being unlinked. An unnamed file that was not linked vanishes with the close above.
  if (!placed_ && !named_.empty()) unlink(named_.c_str());
  fd_ = -1;
  named_.clear();
  placed_ = false;
}

int TempFile::Open(const std::string& destination, bool named) {
  if (!named) {
    fd_ = open(FolderOf(destination).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return 0;
    // File systems without unnamed files (FAT, FUSE, network) take a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      return errno;
    }
  }
  fd_ = glidepath::CreateSiblingTemp(destination, &named_);
  return fd_ >= 0 ? 0 : errno;
}

std::string TempFile::path() const { return !named_.empty() ? named_ : DescriptorPath(fd_); }

int TempFile::Name(const std::string& destination) {
  // linkat does not replace, so the probe file has to go before the link. Should another process
  // take the name in between, EEXIST leads to a new one, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    // A fresh hidden name, taken and given up at once: the link takes it.
    const int probe = glidepath::CreateSiblingTemp(destination, &name);
    if (probe < 0) return errno;
    close(probe);
    unlink(name.c_str());
    // The path in /proc is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
    // that instead of the open file.
    if (linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      named_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TempFile::PlaceNoReplace(const std::string& destination) {
  if (fd_ < 0 && named_.empty()) return EBADF;
  int result;
  if (!named_.empty()) {
    result = glidepath::RenameNoReplace(named_, destination);
  } else {
    result = linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, destination.c_str(),
                    AT_SYMLINK_FOLLOW) == 0
                 ? 0
                 : errno;
  }
  if (result == 0) placed_ = true;
  return result;
}

int TempFile::PlaceReplace(const std::string& destination) {
  if (fd_ < 0 && named_.empty()) return EBADF;
  // Only a name can be renamed over another.
  if (named_.empty()) {
    // Name sets named_, so if the rename below fails, a second try goes straight to the rename and
    // Reset knows what to remove.
    const int named = Name(destination);
    if (named != 0) return named;
  }
  const int result = RenameReplace(named_, destination);
  if (result == 0) placed_ = true;
  return result;
}

int TempFile::Close() {
  if (fd_ < 0) return 0;
  const int result = close(fd_) == 0 ? 0 : errno;
  // Cleared even when close reports an error: Linux has released the number by then, and closing
  // it again could hit a file opened since.
  fd_ = -1;
  return result;
}

}  // namespace export_files
