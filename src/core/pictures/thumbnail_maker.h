// SPDX-License-Identifier: GPL-3.0-or-later
// Making the thumbnail of one picture file from the fewest bytes that give it.
#ifndef GLIDEPATH_CORE_PICTURES_THUMBNAIL_MAKER_H
#define GLIDEPATH_CORE_PICTURES_THUMBNAIL_MAKER_H

#include <cstdint>

#include "core/pictures/file_reader.h"
#include "core/pictures/picture_kind.h"
#include "core/pictures/rgb_image.h"

namespace pictures {

/// Files of kinds that are read whole (PNG, GIF, TIFF, WebP, and JPEG
/// without a usable EXIF thumbnail) are refused beyond this size; a phone's
/// largest photo is about a third of it.
constexpr uint64_t kMaxWholeFileBytes = 64ull << 20;

enum class MakeOutcome { kMade, kFailed, kStopped };

/// The thumbnail of a file of a kind that HasThumbnail, fitted into the
/// 100 x 100 square (see Fitted) and upright:
/// - JPEG: its EXIF thumbnail when that has 100 pixels on its longer side
///   (bars that pad it to another shape than the photo's are cut off), else
///   the photo decoded at reduced size; the EXIF orientation is applied.
///   Reads the first 64 KiB, then the thumbnail where it lies beyond them.
/// - HEIF: its thumbnail item or primary image (see DecodeHeif).
/// - PNG, GIF, TIFF, WebP: the whole file, decoded.
/// `side` is the square's side in pixels: 100, or 200 and 300 for screens
/// of twice and three times the density.
MakeOutcome MakeThumbnail(PictureKind kind, FileReader& file, RgbImage* thumbnail,
                          int side = kThumbnailSide);

}  // namespace pictures

#endif
