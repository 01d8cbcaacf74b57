// The file-system steps of an export that must not lose or damage a file:
// folders made without following links planted in their place, final names
// taken without replacing what is there unless asked to.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_FILES_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_FILES_H

#include <string>

namespace export_files {

/// Whether anything (file, folder, link, even a dangling one) has this name.
bool EntryExists(const std::string& path);
/// Whether a folder itself (not a link to one) has this name.
bool IsFolderEntry(const std::string& path);

/// Makes the export folder with its missing parents; 0 or an errno value.
int MakeExportFolder(const std::string& path);
/// Makes one sub-folder of the export folder, or accepts an existing folder;
/// a link or file in its place is refused with ENOTDIR. 0 or an errno value.
int MakeSubFolder(const std::string& path);

/// Gives `source` the name `destination`, replacing a file there. 0 or an
/// errno value.
int RenameReplace(const std::string& source, const std::string& destination);

/// The first of "name (1).ext", "name (2).ext", ... beside `destination`
/// that nothing has; "" when the number no longer fits into a name.
std::string FreeNumberedName(const std::string& destination);

/// Gives `source` the first free numbered name beside `destination`; returns
/// that path, or "" with errno set.
std::string AutoRename(const std::string& source, const std::string& destination);

}  // namespace export_files

#endif
