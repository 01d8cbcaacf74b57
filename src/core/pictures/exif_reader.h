// SPDX-License-Identifier: GPL-3.0-or-later
// What the first bytes of a JPEG file say: its EXIF orientation, where its
// embedded thumbnail lies, and its size. Every offset comes from the file,
// so every one is checked against the bytes at hand before it is used.
#ifndef GLIDEPATH_CORE_PICTURES_EXIF_READER_H
#define GLIDEPATH_CORE_PICTURES_EXIF_READER_H

#include <cstddef>
#include <cstdint>

namespace pictures {

/// How many leading bytes of a JPEG hold its EXIF block: the block is the
/// first segment after the start marker and no segment exceeds 64 KiB.
constexpr size_t kJpegHeadBytes = 64 * 1024;

struct JpegHead {
  bool is_jpeg = false;  // starts with the JPEG start marker
  int orientation = 1;   // EXIF orientation, 1 to 8
  /// The embedded thumbnail's bytes in the file; length 0 when there is none.
  uint64_t thumbnail_offset = 0;
  uint32_t thumbnail_length = 0;
  /// The picture's stored size, when its frame header lies in the bytes read.
  int width = 0;
  int height = 0;
};

/// Reads the markers of a JPEG file's first `size` bytes up to its frame
/// header. The thumbnail is taken only from IFD1 of the EXIF block and only
/// when it lies inside that block.
JpegHead ReadJpegHead(const uint8_t* data, size_t size);

/// The size of a TIFF file's first image.
bool ReadTiffSize(const uint8_t* data, size_t size, int* width, int* height);

}  // namespace pictures

#endif
