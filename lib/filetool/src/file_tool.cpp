// SPDX-License-Identifier: GPL-3.0-or-later
#include <glidepath/file_tool.h>

#include <sys/stat.h>

// Reads the size through stat; an empty file gives 0 too, like a null path or folder.
extern "C" uint64_t HMGetFileSize(const char* path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}
