// SPDX-License-Identifier: GPL-3.0-or-later
// The names one export gives: sub-folders for book collections and
// playlists or from the user's folder pattern, file names from titles or the
// name pattern, each fitted to the destination's file system.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_NAMING_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_NAMING_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/string.h>

#include "core/export/disk_names.h"
#include "core/export/export_request.h"
#include "core/export/name_pattern.h"

class ExportNaming {
 public:
  ExportNaming() = default;
  /// `groups`: the names of all the device's book collections or playlists,
  /// in catalogue order (ExportCatalogInfo::groups), or none.
  ExportNaming(const name_pattern::NamePatterns& patterns, int32_t category,
               disk_names::NameRules rules, const std::vector<wxString>& groups = {});

  /// The folder an item goes to: `base`, or a folder below it.
  std::string Folder(const std::string& base, const ExportItemInfo& item) const;
  /// UTF-8 name of the exported copy of a device file.
  std::string FileName(const ExportItemInfo& item) const;
  /// UTF-8 name of the EPUB file packed from a book folder.
  std::string BookFileName(const ExportItemInfo& item) const;

 private:
  name_pattern::NamePatterns patterns_;
  name_pattern::PatternKind kind_ = name_pattern::PatternKind::kNone;
  bool grouped_ = false;
  disk_names::NameRules rules_ = disk_names::NameRules::kPosix;
  /// The sub-folder of each group, same-named ones numbered in catalogue order.
  std::vector<std::string> group_folders_;
};

/// Names made distinct in order, as one export gives them: a name that an
/// earlier entry of the same scope (a folder) already has, as the disk tells
/// names apart, takes " (1)" before its extension, the next one " (2)" and
/// so on, skipping numbers whose names other entries have. The keys of every
/// name given go into `taken` when it is not null.
std::vector<std::string> DistinctNames(const std::vector<std::string>& scopes,
                                       const std::vector<std::string>& names,
                                       disk_names::NameRules rules,
                                       std::unordered_set<std::string>* taken = nullptr);

/// The key under which DistinctNames keeps `name` of `scope`.
std::string NameKey(const std::string& scope, const std::string& name, disk_names::NameRules rules);

#endif
