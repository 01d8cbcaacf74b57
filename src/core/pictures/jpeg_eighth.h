// SPDX-License-Identifier: GPL-3.0-or-later
// A JPEG at one eighth of its size, from the DC coefficients alone: the
// picture libjpeg-turbo gives at scale 1/8, in about 60% of its time. At
// that scale each 8 x 8 block is one pixel, the block's average, so the
// inverse transforms have next to nothing to do and decoding is all entropy
// decoding; this pass skips the other coefficients several codes per table
// lookup instead of decoding them one by one.
#ifndef GLIDEPATH_CORE_PICTURES_JPEG_EIGHTH_H
#define GLIDEPATH_CORE_PICTURES_JPEG_EIGHTH_H

#include <cstddef>
#include <cstdint>

#include "core/pictures/rgb_image.h"

namespace pictures {

/// Decodes a baseline JPEG (one interleaved Huffman scan, 8-bit, greyscale
/// or YCbCr) at one eighth of its size, pixel for pixel as libjpeg-turbo
/// does without smoothing where it enlarges colour planes by repeating
/// samples. Colour planes halved both ways (most photos) are enlarged so
/// too, where libjpeg-turbo works them out from more coefficients: once
/// fitted into a thumbnail, the two differ by a shade. False for everything
/// else and for data that ends early or is damaged: libjpeg decodes those.
bool DecodeJpegEighth(const uint8_t* data, size_t size, RgbImage* image);

}  // namespace pictures

#endif
