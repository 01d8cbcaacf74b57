// SPDX-License-Identifier: GPL-3.0-or-later
// The camera roll of a phone of today, for the demo device and the tests:
// a Live Photo (HEIC still and its clip), a HEIC still, short HEVC and H.264
// clips (one with its index at the start, one at the end), an edited photo
// with the phone's render, a hidden, a recently deleted and an iCloud-only
// photo, and two albums. HEIC files come from heif-enc and clips from
// ffmpeg; where a tool is missing the files it would make are left out and
// said so.
#ifndef GLIDEPATH_TOOLS_DEMO_PHOTOS_H
#define GLIDEPATH_TOOLS_DEMO_PHOTOS_H

#include <cstdint>
#include <string>
#include <vector>

#include "demo_writers.h"

namespace demo {

struct CameraRollShowcase {
  std::vector<LibraryAsset> assets;
  std::vector<LibraryAlbum> albums;
  /// What could not be made, one line each.
  std::vector<std::string> skipped;
};

/// Writes the showcase's files into `folder` (relative to the media area
/// `root`, such as DCIM/100APPLE) and the render below PhotoData/Mutations,
/// and appends its assets (from `first_number` on: IMG_0801 ...) and albums.
bool WriteCameraRollShowcase(const std::string& root, const std::string& folder, int first_number,
                             int64_t taken, CameraRollShowcase* showcase);

/// A HEIC still through heif-enc from a JPEG of ours; false when heif-enc is
/// missing or fails.
bool WriteHeic(const std::string& path, int width, int height, const PictureStyle& style);

/// A short test clip through ffmpeg: HEVC (`hevc`) or H.264, its index at the
/// start (`faststart`) or at the end, shown turned by `rotate` degrees.
bool WriteClip(const std::string& path, bool hevc, bool faststart, double seconds, int width,
               int height, int rotate = 0);

}  // namespace demo

#endif
