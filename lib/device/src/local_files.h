// Small helpers for files on this computer.
#ifndef GLIDEPATH_DEVICE_LOCAL_FILES_H
#define GLIDEPATH_DEVICE_LOCAL_FILES_H

#include <cstdint>
#include <ctime>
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

/// Reads a whole file of at most `limit` bytes.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* data);

/// Opens a new file beside `destination` for writing, under a name nobody
/// uses; returns the descriptor (-1 on failure) and the name in `temp_path`.
int CreateSiblingTemp(const std::string& destination, std::string* temp_path);

/// A moment as local "YYYY-MM-DD HH:MM".
std::string FormatLocalTime(std::time_t when);

}  // namespace glidepath

#endif
