// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/picture_kind.h"

#include <string>

namespace pictures {

namespace {

// Sorts a device path by the text after the last dot of its last name, which is put in lower case
// and looked up in a small table; what the table lacks is kOther, so its entries have to be
// written in lower case.
struct KindOfExtension {
  const char* extension;
  PictureKind kind;
};

constexpr KindOfExtension kExtensions[] = {
    {"jpg", PictureKind::kJpeg},  {"jpeg", PictureKind::kJpeg}, {"png", PictureKind::kPng},
    {"gif", PictureKind::kGif},   {"tif", PictureKind::kTiff},  {"tiff", PictureKind::kTiff},
    {"webp", PictureKind::kWebp}, {"heic", PictureKind::kHeif}, {"heif", PictureKind::kHeif},
    {"mov", PictureKind::kVideo}, {"mp4", PictureKind::kVideo}, {"m4v", PictureKind::kVideo},
    {"3gp", PictureKind::kVideo}, {"avi", PictureKind::kVideo},
};

}  // namespace

PictureKind PictureKindOf(std::string_view device_path) {
  // Folders are cut off first so that their dots don't count: "a.b/c" leaves "c", which has no
  // extension.
  const size_t slash = device_path.find_last_of("/\\");
  const std::string_view name =
      slash == std::string_view::npos ? device_path : device_path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A name whose only dot is its first character has no extension.
  if (dot == std::string_view::npos || dot == 0) return PictureKind::kOther;
  // Empty when the name ends in a dot; that matches no entry.
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const KindOfExtension& known : kExtensions) {
    if (extension == known.extension) return known.kind;
  }
  return PictureKind::kOther;
}

}  // namespace pictures
