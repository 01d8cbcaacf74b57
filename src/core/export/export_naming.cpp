#include "core/export/export_naming.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/export/export_names.h"

ExportNaming::ExportNaming(const name_pattern::NamePatterns& patterns, int32_t category,
                           disk_names::NameRules rules)
    : patterns_(patterns),
      kind_(name_pattern::KindOf(category)),
      grouped_(IsGroupedExport(category)),
      rules_(rules) {}

std::string ExportNaming::Folder(const std::string& base, const ExportItemInfo& item) const {
  std::string folder = base;
  auto append = [this, &folder](const std::string& name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += disk_names::Adapted(name, rules_);
  };
  // A playlist's or collection's folder holds its items as they are named.
  const std::string group = export_names::SubFolderName(item.catalog, grouped_);
  if (!group.empty()) {
    append(group);
    return folder;
  }
  for (const std::string& name : name_pattern::Folders(patterns_, kind_, item)) append(name);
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

int SetItemDate(const std::string& path, const ItemFields& fields) {
  if (fields.date <= 0) return 0;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(fields.date), 0}};
  // The file was just placed; a link found under its name is not followed.
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}
