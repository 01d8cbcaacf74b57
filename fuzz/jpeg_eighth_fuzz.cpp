// SPDX-License-Identifier: GPL-3.0-or-later
// The DC-only JPEG pass: damaged or unusual files are refused (libjpeg
// decodes those), and a picture it gives has the pixels its size says.
#include "core/pictures/jpeg_eighth.h"
#include "core/pictures/rgb_image.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictures::RgbImage image;
  if (!pictures::DecodeJpegEighth(data, size, &image)) return 0;
  fuzz::Check(image.width > 0 && image.height > 0, "an empty picture");
  fuzz::Check(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 3,
              "pixels that do not match the size");
  return 0;
}
