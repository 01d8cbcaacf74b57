// SPDX-License-Identifier: GPL-3.0-or-later
// What a device file's name says about how its thumbnail is made.
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_KIND_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_KIND_H

#include <string_view>

namespace pictures {

enum class PictureKind {
  kJpeg,
  kPng,
  kGif,
  kTiff,
  kWebp,
  kHeif,
  kVideo,  // never read: shows the video placeholder
  kOther,  // never read: keeps the picture placeholder
};

/// The kind named by the extension of the path's last name, compared
/// ignoring case; "/" and "\" both separate names.
PictureKind PictureKindOf(std::string_view device_path);

/// Whether a thumbnail can be made for pictures of this kind.
inline bool HasThumbnail(PictureKind kind) {
  return kind != PictureKind::kVideo && kind != PictureKind::kOther;
}

}  // namespace pictures

#endif
