#include "core/export/export_files.h"

#include <glidepath/local_files.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/export/export_names.h"

namespace export_files {

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsFolderEntry(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

int RenameReplace(const std::string& source, const std::string& destination) {
  return rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

std::string FreeNumberedName(const std::string& destination) {
  const size_t slash = destination.rfind('/');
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

}  // namespace export_files
