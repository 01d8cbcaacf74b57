// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/disk_names.h"

#include <mntent.h>
#include <sys/statfs.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <glib.h>

namespace disk_names {
namespace {

// Kernel file-system magic numbers (linux/magic.h), spelled out since not
// every header set has the exFAT and NTFS ones.
constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kExfatMagic = 0x2011bab0;
constexpr unsigned long kNtfsMagic = 0x5346544e;
constexpr unsigned long kFuseMagic = 0x65735546;

bool IsBlankOrDot(char c) { return c == ' ' || c == '.'; }

// ASCII letters only, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Takes the whole stem, in either case: "com1" is reserved, "COM0" and "COM10" are not.
bool IsReservedStem(const std::string& stem) {
  std::string upper;
  for (char c : stem) upper.push_back(Upper(c));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// The type of the mount that holds `path`: the longest mount point above it.
std::string MountType(const std::string& path) {
  FILE* table = setmntent("/proc/self/mounts", "r");
  if (table == nullptr) return std::string();
  std::string type;
  size_t best = 0;
  struct mntent entry;
  char buffer[4096];
  while (getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr) {
    const std::string point = entry.mnt_dir;
    // The slash check keeps "/mnt/usb" from counting as above "/mnt/usb2"; the root needs its own
    // test, as its point already ends in the slash.
    const bool above = point == "/" || path == point ||
                       (path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
    // With an equal length the later entry wins, since a second mount on the same point covers the
    // first.
    if (above && point.size() >= best) {
      best = point.size();
      type = entry.mnt_type;
    }
  }
  endmntent(table);
  return type;
}

}  // namespace

// The statfs number settles all but FUSE, which has one number for many file systems; there the
// mount type decides, and an empty one gives kPosix.
NameRules RulesFor(unsigned long fs_type, const std::string& mount_type) {
  if (fs_type == kMsdosMagic || fs_type == kExfatMagic || fs_type == kNtfsMagic) {
    return NameRules::kWindows;
  }
  if (fs_type != kFuseMagic) return NameRules::kPosix;
  // ntfs-3g and exfat-fuse mount block devices as "fuseblk".
  for (const char* windows : {"fuseblk", "fuse.ntfs-3g", "fuse.ntfs", "fuse.exfat", "fuse.vfat"}) {
    if (mount_type == windows) return NameRules::kWindows;
  }
  return NameRules::kPosix;
}

NameRules DetectNameRules(const std::string& path) {
  std::string existing = path;
  struct statfs fs;
  // Climbs one level for each missing name: for "/media/new/sub" it may try "/media/new", then
  // "/media". Errors other than ENOENT end the search with kPosix.
  while (statfs(existing.c_str(), &fs) != 0) {
    if (errno != ENOENT || existing == "." || existing == "/") return NameRules::kPosix;
    const size_t slash = existing.find_last_of('/');
    existing = slash == std::string::npos ? "." : slash == 0 ? "/" : existing.substr(0, slash);
  }
  const unsigned long type = static_cast<unsigned long>(fs.f_type);
  if (type != kFuseMagic) return RulesFor(type, std::string());
  // Mount points are listed as absolute paths, so links and relative parts must be resolved before
  // comparing.
  char real[PATH_MAX];
  return RulesFor(type,
                  realpath(existing.c_str(), real) != nullptr ? MountType(real) : std::string());
}

std::string Adapted(const std::string& name, NameRules rules) {
  if (rules == NameRules::kPosix) return name;
  std::string adapted = name;
  while (!adapted.empty() && IsBlankOrDot(adapted.back())) adapted.pop_back();
  // A name such as "..." has nothing left here.
  if (adapted.empty()) return "_";
  // The device name is what comes before the first dot, blanks ignored.
  size_t stem_end = adapted.find('.');
  if (stem_end == std::string::npos) stem_end = adapted.size();
  size_t trimmed = stem_end;
  while (trimmed > 0 && adapted[trimmed - 1] == ' ') --trimmed;
  // "con .txt" has its stem trimmed to "con" and becomes "con_ .txt": the mark goes before the
  // blank, so the stem no longer matches.
  if (IsReservedStem(adapted.substr(0, trimmed))) adapted.insert(trimmed, "_");
  return adapted;
}

std::string Folded(const std::string& name, NameRules rules) {
  if (rules == NameRules::kPosix) return name;
  // The loop below steps by whole characters and needs valid UTF-8; other bytes are compared as
  // they are.
  if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) == FALSE) return name;
  std::string folded;
  folded.reserve(name.size());
  for (const char* p = name.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    char bytes[6];
    // Maps one character to one character, so a letter whose capital form is two letters, such as
    // "ß", stays as it is.
    const gint length = g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(p)), bytes);
    folded.append(bytes, static_cast<size_t>(length));
  }
  return folded;
}

// NTFS falls under kWindows too and so gets the two-second step of FAT.
int TimeStep(NameRules rules) { return rules == NameRules::kWindows ? 2 : 1; }

}  // namespace disk_names
