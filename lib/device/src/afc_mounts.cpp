// SPDX-License-Identifier: GPL-3.0-or-later
#include "afc_mounts.h"

#include <dirent.h>
#include <glidepath/local_files.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ipod_layout.h"
#include "path_rules.h"

namespace glidepath {
namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// gvfs names a device's media area "afc:host=<UDID>"; ",port=" follows for
// its other services (apps' documents, the jailbroken root).
bool IsGvfsMediaArea(const std::string& name) {
  if (!StartsWith(name, "afc:host=")) return false;
  size_t port = name.find(",port=");
  // The comparison runs to the end of the name, so ",port=1" passes while ",port=10" or ",port=3"
  // does not; a name with no port part passes too.
  return port == std::string::npos || name.compare(port, std::string::npos, ",port=1") == 0;
}

void AddGvfsFolders(const std::string& mount_point, std::vector<std::string>* folders) {
  DIR* dir = opendir(mount_point.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    if (IsGvfsMediaArea(entry->d_name)) names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir gives names in no promised order; sorting keeps the result the same from one call to
  // the next.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) folders->push_back(JoinPath(mount_point, name));
}

// Disks a player in disk mode shows up as: FAT (most), exFAT, a Mac's HFS+,
// and FUSE drivers of block devices. Network file systems never hold one
// and are never probed: a look there may hang.
bool IsLocalDiskType(const std::string& type) {
  return type == "vfat" || type == "msdos" || type == "exfat" || type == "hfsplus" ||
         type == "fuseblk";
}

}  // namespace

std::string GvfsMountUdid(const std::string& folder) {
  const std::string name = BaseName(folder);
  if (!IsGvfsMediaArea(name)) return std::string();
  const size_t start = std::string("afc:host=").size();
  // Without a comma find gives npos, and the huge length left after the subtraction makes substr
  // run to the end of the name. For "afc:host=abc,port=1" the comma is at 12 and start is 9, so
  // three characters are taken.
  return name.substr(start, name.find(',', start) - start);
}

std::string UnescapeMountField(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three octal digits must follow the backslash, the first at most 3 so that the value fits a
    // byte; anything else is copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                       (field[i + 3] - '0')));
      // Skips the three digits; the loop's own step passes the backslash.
      i += 3;
    } else {
      text.push_back(field[i]);
    }
  }
  return text;
}

bool HoldsMediaArea(const std::string& folder) {
  return IsDirectory(JoinPath(folder, "iTunes_Control")) ||
         (IsDirectory(JoinPath(folder, "DCIM")) && IsDirectory(JoinPath(folder, "PhotoData")));
}

std::vector<std::string> FindAfcMounts(const std::string& mount_table) {
  // Kept apart so that disks come after the device mounts whatever the table's order, and because
  // each list has its own test below.
  std::vector<std::string> candidates, disks;
  std::ifstream table(mount_table);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string source, mount_point, type;
    if (!(fields >> source >> mount_point >> type)) continue;
    // Must follow the split into fields: a blank restored earlier would cut the mount point in
    // two.
    mount_point = UnescapeMountField(mount_point);
    if (type == "fuse.ifuse" || (StartsWith(type, "fuse") && source == "ifuse")) {
      candidates.push_back(mount_point);
    } else if (type == "fuse.gvfsd-fuse") {
      AddGvfsFolders(mount_point, &candidates);
    } else if (IsLocalDiskType(type)) {
      disks.push_back(mount_point);
    }
  }
  std::vector<std::string> folders;
  for (const std::string& folder : candidates) {
    if (HoldsMediaArea(folder)) folders.push_back(folder);
  }
  for (const std::string& folder : disks) {
    if (IsIpodFolder(folder)) folders.push_back(folder);
  }
  return folders;
}

}  // namespace glidepath
