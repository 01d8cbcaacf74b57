// SPDX-License-Identifier: GPL-3.0-or-later
// Playlist files written beside an exported playlist: M3U8 (UTF-8, with the
// extended header), one entry per item in the playlist's order, each the
// path of the exported file relative to the playlist file.
#ifndef GLIDEPATH_CORE_EXPORT_PLAYLIST_FILE_H
#define GLIDEPATH_CORE_EXPORT_PLAYLIST_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace playlist_file {

struct Entry {
  /// Shown by players; from the device, so line breaks are taken out.
  std::string title;
  /// Relative to the playlist file's folder, with "/" (UTF-8).
  std::string path;
  /// Length in whole seconds; -1 when unknown.
  int64_t seconds = -1;
};

/// Whole seconds of a length in milliseconds, -1 for an unknown (0) one.
int64_t Seconds(uint64_t length_ms);

/// The file's text: "#EXTM3U", then "#EXTINF:<seconds>,<title>" and the path
/// per entry.
std::string Text(const std::vector<Entry>& entries);

/// `file` as a path relative to `folder`; both absolute or both relative to
/// the same place.
std::string RelativePath(const std::string& folder, const std::string& file);

/// Writes `text` under a temporary name and renames it to `file`, replacing
/// the playlist file an earlier export wrote; 0 or an errno value.
int Write(const std::string& file, const std::string& text);

}  // namespace playlist_file

#endif
