// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg-turbo: decoding shrunk while decoding (its DCT
// scaling skips most of the work of a full decode), and the small JPEG files
// of the thumbnail cache.
#ifndef GLIDEPATH_CORE_PICTURES_JPEG_CODEC_H
#define GLIDEPATH_CORE_PICTURES_JPEG_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pictures/rgb_image.h"

namespace pictures {

/// Pictures with more pixels than this are refused rather than decoded.
constexpr uint64_t kMaxJpegPixels = 16384ull * 16384;

/// Decodes a JPEG shrunk by the smallest of libjpeg's factors (1/8 to 8/8)
/// that keeps at least `min_long_side` pixels on its longer side; smaller
/// pictures come whole. At 1/8, baseline JPEGs take the faster DC-only pass
/// (jpeg_eighth.h). False for data libjpeg refuses.
bool DecodeJpeg(const uint8_t* data, size_t size, int min_long_side, RgbImage* image);

/// The stored size from the frame header, without decoding.
bool ReadJpegSize(const uint8_t* data, size_t size, int* width, int* height);

/// A baseline JPEG of the image; empty on failure.
std::string EncodeJpeg(const RgbImage& image, int quality);

/// What an encoded JPEG carries beside its pixels.
struct JpegExtras {
  /// An EXIF block (TIFF structure), written as APP1; at most 65527 bytes.
  std::string exif;
  /// An ICC colour profile, written as APP2 segments.
  std::string icc;
};

/// A baseline JPEG of RGB rows `stride` bytes apart; empty on failure.
std::string EncodeJpegRows(const uint8_t* rows, int width, int height, size_t stride, int quality,
                           const JpegExtras& extras);

/// An RGB picture held as three planes, one per colour, as libheif
/// decodes HEIC photos.
struct RgbPlanes {
  int width = 0;
  int height = 0;
  const uint8_t* plane[3] = {};
  size_t stride[3] = {};
};

/// A baseline JPEG of RGB planes, interleaved a band of rows at a time for
/// libjpeg (no copy of the whole picture); empty on failure.
std::string EncodeJpegPlanes(const RgbPlanes& planes, int quality, const JpegExtras& extras);

}  // namespace pictures

#endif
