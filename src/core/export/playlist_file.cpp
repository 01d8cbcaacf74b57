// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/playlist_file.h"

#include <glidepath/local_files.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace playlist_file {

namespace {

// A line break in a title would start a line of its own in the file.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative
    // and be blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

}  // namespace

int64_t Seconds(uint64_t length_ms) {
  if (length_ms == 0) return -1;
  // A length beyond any song's is taken as unknown rather than overflowing.
  if (length_ms > (uint64_t{1} << 52)) return -1;
  // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2.
  return static_cast<int64_t>((length_ms + 500) / 1000);
}

std::string Text(const std::vector<Entry>& entries) {
  std::string text = "#EXTM3U\n";
  for (const Entry& entry : entries) {
    text += "#EXTINF:" + std::to_string(entry.seconds < 0 ? -1 : entry.seconds) + "," +
            OneLine(entry.title) + "\n" + OneLine(entry.path) + "\n";
  }
  return text;
}

std::string RelativePath(const std::string& folder, const std::string& file) {
  namespace fs = std::filesystem;
  // Works on the text of the paths without touching the disk: "/m/Songs/a.mp3" seen from
  // "/m/Lists" becomes "../Songs/a.mp3".
  const fs::path relative =
      fs::path(file).lexically_normal().lexically_relative(fs::path(folder).lexically_normal());
  // The result is empty when no relative path exists, as between an absolute and a relative one;
  // the file's path is then used unchanged.
  return relative.empty() ? file : relative.generic_string();
}

int Write(const std::string& file, const std::string& text) {
  std::string temp;
  const int fd = glidepath::CreateSiblingTemp(file, &temp);
  if (fd < 0) return errno;
  const bool written = glidepath::WriteAll(fd, text.data(), text.size());
  // Saved now because close may overwrite errno.
  const int error = written ? 0 : errno;
  // close comes first in the test so that the descriptor is released even after a failed write;
  // its own failure counts too, since a write error may surface only there.
  if (close(fd) != 0 || !written) {
    const int failed = error != 0 ? error : EIO;
    unlink(temp.c_str());
    return failed;
  }
  if (rename(temp.c_str(), file.c_str()) != 0) {
    const int failed = errno;
    unlink(temp.c_str());
    return failed;
  }
  return 0;
}

}  // namespace playlist_file
