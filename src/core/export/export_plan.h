// SPDX-License-Identifier: GPL-3.0-or-later
// The names one export gives its items, settled before the first copy, so
// that distinct items never take each other's place: the k-th item of a
// folder (k >= 2) whose name an earlier item of the export has is named with
// " (k-1)" (letters compared without case where the disk does so), and the
// same device file listed twice in one folder is written once.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_PLAN_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_PLAN_H

#include <string>
#include <unordered_set>
#include <vector>

#include "core/export/disk_names.h"
#include "core/export/export_naming.h"
#include "core/export/export_request.h"

class ExportPlan {
 public:
  struct Entry {
    /// The folder the item goes to.
    std::string folder;
    /// Its file name in this export (UTF-8).
    std::string name;
    /// The name it would have had on its own: Rename numbers from it.
    std::string plain;
    /// An earlier item of the same folder and device file, which this one
    /// shares; -1 when it is the first.
    int same_as = -1;
    /// A later item shares this one's file.
    bool shared = false;
  };

  ExportPlan() = default;
  /// Plans every item of `request`, whose folder is `base`.
  ExportPlan(const ExportNaming& naming, const std::string& base, const ExportCatalogInfo& request,
             disk_names::NameRules rules);

  size_t size() const { return entries_.size(); }
  const Entry& operator[](size_t i) const { return entries_[i]; }

  /// The first "plain (n)" beside the entry's file that neither exists nor is
  /// the name of an item of this export; "" when no number fits a name.
  std::string FreeNumberedName(const Entry& entry) const;

 private:
  std::vector<Entry> entries_;
  /// The keys (NameKey) of every name this export gives.
  std::unordered_set<std::string> planned_;
  disk_names::NameRules rules_ = disk_names::NameRules::kPosix;
};

#endif
