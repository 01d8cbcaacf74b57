// SPDX-License-Identifier: GPL-3.0-or-later
// A HEIC photo written as a JPEG file, for programs that cannot open HEIC:
// decoded with libheif (its rotation and mirroring applied to the pixels),
// encoded with libjpeg-turbo, with the photo's EXIF block (orientation tag
// set to 1, as the pixels are upright now) and colour profile kept.
#ifndef GLIDEPATH_CORE_PICTURES_HEIC_TO_JPEG_H
#define GLIDEPATH_CORE_PICTURES_HEIC_TO_JPEG_H

#include <cstdint>
#include <string>

namespace pictures {

constexpr int kConvertedJpegQuality = 92;

struct HeicConversion {
  int quality = kConvertedJpegQuality;
  /// libheif's own decoding threads; the export runs one conversion per core.
  int decoding_threads = 1;
};

/// Writes `destination` (replacing it) from the HEIC file `source`; false,
/// and no file left at `destination`, when the photo cannot be read or the
/// file written.
bool ConvertHeicToJpeg(const std::string& source, const std::string& destination,
                       const HeicConversion& conversion = HeicConversion());

/// Sets the orientation tag of an EXIF block (a TIFF structure, from its
/// byte-order mark on) in place; false when the block has none or is
/// broken.
bool SetExifOrientation(std::string* tiff, uint16_t orientation);

}  // namespace pictures

#endif
