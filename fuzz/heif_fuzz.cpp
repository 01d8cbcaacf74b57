// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF and HEIC files through the decoder's ranged reads and libheif: the
// box walk that decides what to fetch, then the decode of the thumbnail or
// the primary image.
#include <algorithm>
#include <cstring>

#include "core/pictures/file_reader.h"
#include "core/pictures/heif_decoder.h"
#include "core/pictures/rgb_image.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictures::RangeRead read = [data, size](uint64_t offset, uint32_t length, uint8_t* buffer,
                                          uint32_t* got) {
    *got = 0;
    if (offset > size) return false;
    *got = static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
    std::memcpy(buffer, data + offset, *got);
    return true;
  };
  pictures::FileReader file(read, size);
  pictures::RgbImage image;
  if (!pictures::DecodeHeif(file, pictures::kThumbnailSide, &image)) return 0;
  fuzz::Check(image.width > 0 && image.height > 0, "an empty picture");
  fuzz::Check(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 3,
              "pixels that do not match the size");
  return 0;
}
