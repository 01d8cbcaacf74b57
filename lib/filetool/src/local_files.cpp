// SPDX-License-Identifier: GPL-3.0-or-later
#include <glidepath/local_files.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace glidepath {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& path) {
  if (path.empty()) return std::string();
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  free(resolved);
  return result;
}

bool IsInside(const std::string& root, const std::string& path) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) return true;
  return root.back() == '/' || path[root.size()] == '/';
}

static int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  int result = type == FTW_DP ? rmdir(path) : unlink(path);
  return result == 0 || errno == ENOENT ? 0 : -1;
}

bool RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  return nftw(path.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS) == 0;
}

std::string MakeTempDir(const char* prefix) {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return std::string();
  return pattern;
}

namespace {

// Temporaries are named .glidepath-<process id>-<counter>.part (files) or
// .dir (folders): short, hidden, and telling which process made them.
constexpr const char kTempPrefix[] = ".glidepath-";
constexpr const char kTempFileSuffix[] = ".part";
constexpr const char kTempDirSuffix[] = ".dir";

// A short hidden name of its own beside `destination`, so that a destination
// whose name is as long as a name may be still gets a place to land.
std::string NextTempName(const std::string& destination, const char* suffix) {
  static std::atomic<unsigned> counter{0};
  size_t slash = destination.rfind('/');
  std::string folder =
      slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
  char name[64];
  snprintf(name, sizeof name, "%s%d-%u%s", kTempPrefix, static_cast<int>(getpid()), counter++,
           suffix);
  return folder + name;
}

// Reads a run of decimal digits; false when there is none or it is too long.
bool ReadNumber(const char** text, unsigned long* value) {
  const char* start = *text;
  *value = 0;
  while (**text >= '0' && **text <= '9' && *text - start < 10) {
    *value = *value * 10 + static_cast<unsigned long>(**text - '0');
    ++*text;
  }
  return *text != start && !(**text >= '0' && **text <= '9');
}

// The process id in a temporary's name, or 0 when the name is not one.
pid_t TempOwner(const std::string& name, bool* folder) {
  size_t prefix = sizeof kTempPrefix - 1;
  if (name.compare(0, prefix, kTempPrefix) != 0) return 0;
  const char* text = name.c_str() + prefix;
  unsigned long pid = 0, counter = 0;
  if (!ReadNumber(&text, &pid) || *text++ != '-' || !ReadNumber(&text, &counter)) return 0;
  if (pid == 0 || pid > INT_MAX) return 0;
  *folder = strcmp(text, kTempDirSuffix) == 0;
  if (!*folder && strcmp(text, kTempFileSuffix) != 0) return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

int CreateSiblingTemp(const std::string& destination, std::string* temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp_path = NextTempName(destination, kTempFileSuffix);
    int fd = open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string CreateSiblingTempDir(const std::string& destination) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = NextTempName(destination, kTempDirSuffix);
    if (mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

void RemoveStaleTemps(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (struct dirent* entry = readdir(dir)) {
    bool is_folder = false;
    pid_t owner = TempOwner(entry->d_name, &is_folder);
    // Only a process that no longer exists has given its temporaries up; a
    // live one, even another program that reused the id, keeps them.
    if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
    if (is_folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) stale.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : stale) RemoveTree(path);
}

int RenameNoReplace(const std::string& source, const std::string& destination) {
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot rename without replacing: a hard link is just as
  // exclusive. Where links are not possible either (FAT), a check before the
  // rename is the best that remains.
  if (link(source.c_str(), destination.c_str()) == 0) {
    unlink(source.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  struct stat st;
  if (lstat(destination.c_str(), &st) == 0) return EEXIST;
  return rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace glidepath
