// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_plan.h"

#include <sys/stat.h>

#include <climits>
#include <unordered_map>

#include "core/export/export_names.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// lstat does not follow links, so a symbolic link counts as an existing entry even when its target
// is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Works in two passes: the loop settles folders and plain names and sets repeats aside, then
// DistinctNames numbers the remaining items together, in request order.
ExportPlan::ExportPlan(const ExportNaming& naming, const std::string& base,
                       const ExportCatalogInfo& request, disk_names::NameRules rules)
    : rules_(rules) {
  const size_t count = request.items.size();
  entries_.resize(count);
  // The first item of each folder and device file; later ones share its file.
  std::unordered_map<std::string, int> firsts;
  firsts.reserve(count);
  std::vector<std::string> scopes, names;
  std::vector<size_t> numbered;
  // Items come folder by folder: each folder is folded once for its run.
  std::string folder_folded;
  scopes.reserve(count);
  names.reserve(count);
  numbered.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const ExportItemInfo& item = request.items[i];
    Entry& entry = entries_[i];
    entry.folder = naming.Folder(base, item);
    entry.plain =
        item.path.Lower().EndsWith(".epub") ? naming.BookFileName(item) : naming.FileName(item);
    if (i == 0 || entry.folder != entries_[i - 1].folder) {
      // The folder is folded by the disk's rules but the device path is not, so device files whose
      // paths differ only in case stay separate items.
      folder_folded = disk_names::Folded(entry.folder, rules) + '\n';
    }
    const auto [first, added] =
        firsts.emplace(folder_folded + item.path.utf8_string(), static_cast<int>(i));
    if (!added) {
      // emplace leaves the first index in place, so no chains arise: when items 0, 3 and 5 repeat
      // one file, 3 and 5 both get same_as 0.
      entry.same_as = first->second;
      entries_[first->second].shared = true;
      continue;
    }
    scopes.push_back(entry.folder);
    names.push_back(entry.plain);
    numbered.push_back(i);
  }
  const std::vector<std::string> given = DistinctNames(scopes, names, rules_, &planned_);
  for (size_t n = 0; n < numbered.size(); ++n) entries_[numbered[n]].name = given[n];
  for (Entry& entry : entries_) {
    if (entry.same_as >= 0) entry.name = entries_[entry.same_as].name;
  }
}

// Returns the joined path, not the bare name. With "Song (1).mp3" planned and "Song (2).mp3" on
// disk, a plain "Song.mp3" gives the path ending in "Song (3).mp3".
std::string ExportPlan::FreeNumberedName(const Entry& entry) const {
  for (unsigned k = 1; k < UINT_MAX; ++k) {
    const std::string numbered = export_names::NumberedName(entry.plain, k);
    // A higher number is never shorter, so no later one would fit either.
    if (numbered.size() > export_names::kMaxNameBytes) break;
    if (planned_.count(NameKey(entry.folder, numbered, rules_)) != 0) continue;
    if (!Exists(Join(entry.folder, numbered))) return Join(entry.folder, numbered);
  }
  return std::string();
}
