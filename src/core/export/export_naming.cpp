// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_naming.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <unordered_map>

#include "core/export/export_names.h"

ExportNaming::ExportNaming(const name_pattern::NamePatterns& patterns, int32_t category,
                           disk_names::NameRules rules, const std::vector<wxString>& groups)
    : patterns_(patterns),
      kind_(name_pattern::KindOf(category)),
      grouped_(IsGroupedExport(category)),
      rules_(rules) {
  if (!grouped_) return;
  std::vector<std::string> names;
  for (const wxString& group : groups) {
    names.push_back(disk_names::Adapted(export_names::SubFolderName(group, true), rules_));
  }
  group_folders_ = DistinctNames(std::vector<std::string>(names.size()), names, rules_);
}

std::string ExportNaming::Folder(const std::string& base, const ExportItemInfo& item) const {
  std::string folder = base;
  auto append = [&folder](const std::string& name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += name;
  };
  // A playlist's or collection's folder holds its items as they are named;
  // one whose place among the device's is known takes that place's number.
  if (item.group >= 0 && static_cast<size_t>(item.group) < group_folders_.size()) {
    append(group_folders_[item.group]);
    return folder;
  }
  const std::string group = export_names::SubFolderName(item.catalog, grouped_);
  if (!group.empty()) {
    append(disk_names::Adapted(group, rules_));
    return folder;
  }
  for (const std::string& name : name_pattern::Folders(patterns_, kind_, item)) {
    append(disk_names::Adapted(name, rules_));
  }
  return folder;
}

std::string ExportNaming::FileName(const ExportItemInfo& item) const {
  // A photo converted to JPEG takes the JPEG's extension.
  const wxString path = item.picture.to_jpeg ? item.path.BeforeLast('.') + ".jpg" : item.path;
  return disk_names::Adapted(
      export_names::FileName(name_pattern::Title(patterns_, kind_, item), path), rules_);
}

std::string ExportNaming::BookFileName(const ExportItemInfo& item) const {
  return disk_names::Adapted(export_names::BookFileName(item.title, item.path), rules_);
}

std::string NameKey(const std::string& scope, const std::string& name,
                    disk_names::NameRules rules) {
  return disk_names::Folded(scope, rules) + '/' + disk_names::Folded(name, rules);
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& scopes,
                                       const std::vector<std::string>& names,
                                       disk_names::NameRules rules,
                                       std::unordered_set<std::string>* taken) {
  std::unordered_set<std::string> own;
  if (taken == nullptr) taken = &own;
  taken->reserve(taken->size() + names.size());
  // Each name's key once; a scope is folded once for a run of its entries.
  std::vector<std::string> keys;
  keys.reserve(names.size());
  std::string scope_folded;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i == 0 || scopes[i] != scopes[i - 1]) {
      scope_folded = disk_names::Folded(scopes[i], rules) + '/';
    }
    keys.push_back(scope_folded + disk_names::Folded(names[i], rules));
  }
  // Every name as it stands is kept free for the entry that has it, so that
  // a numbered name never takes one an entry further on is called; needed
  // only once two entries meet on a name.
  std::unordered_set<std::string> plain;
  bool plain_made = false;
  std::unordered_map<std::string, unsigned> next_number;
  std::vector<std::string> given;
  given.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& key = keys[i];
    if (taken->insert(key).second) {
      given.push_back(names[i]);
      continue;
    }
    if (!plain_made) {
      plain.reserve(keys.size());
      plain.insert(keys.begin(), keys.end());
      plain_made = true;
    }
    unsigned& k = next_number[key];
    std::string numbered;
    for (;;) {
      numbered = export_names::NumberedNameWithin(names[i], ++k);
      // No shorter stem is left: the name stays shared, as a clash on disk would.
      if (numbered.empty()) {
        numbered = names[i];
        break;
      }
      const std::string numbered_key = NameKey(scopes[i], numbered, rules);
      if (plain.count(numbered_key) == 0 && taken->insert(numbered_key).second) break;
    }
    given.push_back(numbered);
  }
  return given;
}
