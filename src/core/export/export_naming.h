// The names one export gives: sub-folders for book collections and
// playlists or from the user's folder pattern, file names from titles or the
// name pattern, each fitted to the destination's file system.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_NAMING_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_NAMING_H

#include <cstdint>
#include <string>

#include "core/export/disk_names.h"
#include "core/export/export_request.h"
#include "core/export/name_pattern.h"

class ExportNaming {
 public:
  ExportNaming() = default;
  ExportNaming(const name_pattern::NamePatterns& patterns, int32_t category,
               disk_names::NameRules rules);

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
};

/// Gives an exported file the item's date as its modification time; an item
/// without a date leaves the time of the copy. 0 or an errno value.
int SetItemDate(const std::string& path, const ItemFields& fields);

#endif
