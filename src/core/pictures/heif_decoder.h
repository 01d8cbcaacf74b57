// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF and HEIC pictures through libheif, reading by ranges: the boxes that
// describe the items, then the data of the one item decoded.
#ifndef GLIDEPATH_CORE_PICTURES_HEIF_DECODER_H
#define GLIDEPATH_CORE_PICTURES_HEIF_DECODER_H

#include "core/pictures/file_reader.h"
#include "core/pictures/rgb_image.h"

namespace pictures {

/// Decodes the picture's thumbnail item when one has at least `min_long_side`
/// pixels on its longer side, else its primary image (refused beyond
/// kMaxFullSizePixels). libheif applies the rotation and mirroring the file
/// asks for; transparent parts come out white.
bool DecodeHeif(FileReader& file, int min_long_side, RgbImage* image);

}  // namespace pictures

#endif
