// SPDX-License-Identifier: GPL-3.0-or-later
// The head of a JPEG file (markers, EXIF block, frame header) and the size
// of a TIFF file, as the thumbnail maker reads them: every offset the file
// gives is checked, so the embedded thumbnail it reports lies inside the
// EXIF block, a segment of at most 64 KiB that may run past the bytes read.
#include "core/pictures/exif_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::Check;
  const pictures::JpegHead head = pictures::ReadJpegHead(data, size);
  Check(head.orientation >= 1 && head.orientation <= 8,
        "orientation " + std::to_string(head.orientation));
  if (head.thumbnail_length > 0) {
    Check(head.thumbnail_length <= 0xffff &&
              head.thumbnail_offset + head.thumbnail_length <= size + 0xffff,
          "the thumbnail lies outside the EXIF block");
  }
  Check(head.width >= 0 && head.height >= 0, "a negative size");
  int width = 0, height = 0;
  if (pictures::ReadTiffSize(data, size, &width, &height)) {
    Check(width > 0 && height > 0, "a TIFF size that is none");
  }
  return 0;
}
