// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding whole pictures held in memory: JPEG (libjpeg-turbo), WebP
// (libwebp), GIF (giflib), PNG and TIFF (the toolkit). HEIF reads by ranges
// instead (heif_decoder.h).
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_DECODERS_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_DECODERS_H

#include <cstddef>
#include <cstdint>

#include "core/pictures/picture_kind.h"
#include "core/pictures/rgb_image.h"

namespace pictures {

/// Pictures decoded at full size (PNG, GIF, TIFF, HEIF without a thumbnail
/// item) with more pixels than this are refused rather than decoded: 48
/// megapixels, a phone's largest, pass; at most about 350 MB are held while
/// one decodes.
constexpr uint64_t kMaxFullSizePixels = 50'000'000;

/// Decodes a picture, shrunk while decoding where the format allows (JPEG,
/// WebP) down to `min_long_side` pixels on the longer side, otherwise whole.
/// Transparent parts come out white; a GIF gives its first frame, an animated
/// WebP is refused. EXIF orientation is not applied here.
bool DecodePicture(PictureKind kind, const uint8_t* data, size_t size, int min_long_side,
                   RgbImage* image);

/// Adds the toolkit's PNG and TIFF decoders where missing. Call on the
/// window thread before any loader starts: the decoders' list is not guarded.
void RegisterPictureHandlers();

}  // namespace pictures

#endif
