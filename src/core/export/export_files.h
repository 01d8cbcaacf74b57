// SPDX-License-Identifier: GPL-3.0-or-later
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
/// Whether a folder holds nothing but "." and "..".
bool IsEmptyFolder(const std::string& path);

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

/// A copy on its way to its name. Where the file system allows it, the
/// file has no name until it is placed (O_TMPFILE): it never shows in the
/// folder, and a crash leaves nothing; elsewhere it is a hidden file of
/// this process (CreateSiblingTemp) until it is renamed.
class TempFile {
 public:
  TempFile() = default;
  /// Closes the file; a named one that was not placed is removed.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  /// Gives the file up (removing a named one that was not placed), so that
  /// Open can start again.
  void Reset();
  /// Opens a temporary beside `destination`; `named` when something must
  /// open it by its path. 0 or an errno value.
  int Open(const std::string& destination, bool named);
  int fd() const { return fd_; }
  /// Placed by a link while open: the descriptor is the placed file's.
  bool linked() const { return placed_ && named_.empty() && fd_ >= 0; }
  /// A path that opens the file: its own, or the descriptor's in /proc.
  std::string path() const;

  /// Gives the file the name `destination` unless something has it (EEXIST
  /// then, the file kept for another try). 0 or an errno value.
  int PlaceNoReplace(const std::string& destination);
  /// The same, replacing a file there.
  int PlaceReplace(const std::string& destination);
  /// Closes the file: 0, or the errno of a close that failed (the file
  /// system may say only now that it could not keep the bytes). A named
  /// file can still be placed once closed.
  int Close();

 private:
  /// Gives an unnamed file a hidden name of its own beside `destination`.
  int Name(const std::string& destination);

  int fd_ = -1;
  std::string named_;  // "" while the file has no name
  bool placed_ = false;
};

}  // namespace export_files

#endif
