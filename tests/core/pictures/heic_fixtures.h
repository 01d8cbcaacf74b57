// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC photos as a phone writes them, made by the tests through libheif: an
// EXIF block with the orientation and the date taken, a colour profile, and
// the rotation stored as the file's own transform.
#ifndef GLIDEPATH_TESTS_CORE_PICTURES_HEIC_FIXTURES_H
#define GLIDEPATH_TESTS_CORE_PICTURES_HEIC_FIXTURES_H

#include <string>

#include "core/pictures/rgb_image.h"

namespace picture_test {

/// A little-endian EXIF block (TIFF structure): orientation in the first
/// directory (0 writes none), `date_taken` ("YYYY:MM:DD HH:MM:SS") as
/// DateTimeOriginal in the EXIF directory ("" writes none).
std::string ExifTiff(int orientation, const std::string& date_taken);

struct HeicPhoto {
  int orientation = 1;  // the file's transform, an EXIF orientation
  std::string exif;     // "" for none
  std::string icc;      // "" for none
  int quality = 80;
};

/// Encodes `image` as stored (before the transform) into `path`.
bool WriteHeic(const std::string& path, const pictures::RgbImage& image, const HeicPhoto& photo);

}  // namespace picture_test

#endif
