// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for files on this computer, shared by the device library and
// the EPUB packer.
#ifndef GLIDEPATH_LOCAL_FILES_H
#define GLIDEPATH_LOCAL_FILES_H

#include <cstddef>
#include <string>

namespace glidepath {

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

/// The canonical absolute form of an existing path ("" when it cannot be resolved).
std::string RealPath(const std::string& path);

/// True when `path` is `root` or lies below it; both canonical.
bool IsInside(const std::string& root, const std::string& path);

/// Removes a file or a whole tree without following symbolic links.
bool RemoveTree(const std::string& path);

/// Creates a fresh private folder below the system's temporary folder.
std::string MakeTempDir(const char* prefix);

/// Opens a new file in the folder of `destination` for writing, under a
/// hidden name nobody uses; returns the descriptor (-1 on failure) and the
/// name in `temp_path`.
int CreateSiblingTemp(const std::string& destination, std::string* temp_path);

/// Creates a new folder beside `destination` under a hidden name nobody
/// uses, of the same pattern; "" on failure (errno tells why).
std::string CreateSiblingTempDir(const std::string& destination);

/// Removes from `folder` the temporary files and folders of the two calls
/// above that a process of this user left behind when it ended without
/// cleaning up. Temporaries of running processes and every other name stay.
void RemoveStaleTemps(const std::string& folder);

/// Gives `source` the name `destination` unless something has that name
/// (EEXIST then); 0 or an errno value.
int RenameNoReplace(const std::string& source, const std::string& destination);

/// Writes all of `data`, going on after short writes and interruptions.
bool WriteAll(int fd, const char* data, size_t length);

}  // namespace glidepath

#endif
