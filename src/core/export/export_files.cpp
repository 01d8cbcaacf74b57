#include "core/export/export_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/export/export_names.h"

namespace export_files {

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

int MakeExportFolder(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const size_t slash = path.find_last_of('/');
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

int RenameNoReplace(const std::string& source, const std::string& destination) {
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot rename without replacing: a hard link is just as
  // exclusive. Where links are not possible either (FAT), the check before
  // the rename is the best that remains.
  if (link(source.c_str(), destination.c_str()) == 0) {
    unlink(source.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (EntryExists(destination)) return EEXIST;
  return rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

int RenameReplace(const std::string& source, const std::string& destination) {
  return rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

std::string AutoRename(const std::string& source, const std::string& destination) {
  const size_t slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
  const std::string name = destination.substr(folder.size());
  for (unsigned k = 1; k < INT_MAX; ++k) {
    const std::string numbered = export_names::NumberedName(name, k);
    if (numbered.size() > export_names::kMaxNameBytes) break;
    const std::string candidate = folder + numbered;
    const int result = RenameNoReplace(source, candidate);
    if (result == 0) return candidate;
    if (result != EEXIST) {
      errno = result;
      return std::string();
    }
  }
  errno = ENAMETOOLONG;
  return std::string();
}

}  // namespace export_files
