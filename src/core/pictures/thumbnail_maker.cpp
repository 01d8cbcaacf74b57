// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/thumbnail_maker.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/pictures/exif_reader.h"
#include "core/pictures/heif_decoder.h"
#include "core/pictures/jpeg_codec.h"
#include "core/pictures/picture_decoders.h"

namespace pictures {

namespace {

// An embedded thumbnail whose shape differs from the photo's by more than
// this share carries bars that pad it to the camera's thumbnail shape.
constexpr double kShapeTolerance = 0.02;

// Compares the shapes by cross-multiplying, without dividing. A 160 x 120 thumbnail of a 4032 x
// 2268 photo gives 483840 against 362880; the gap of 120960 exceeds the allowed 9677, so the
// shapes differ.
bool ShapeDiffers(const RgbImage& thumbnail, const JpegHead& head) {
  const double photo = static_cast<double>(head.width) * thumbnail.height;
  const double small = static_cast<double>(thumbnail.width) * head.height;
  return std::abs(photo - small) > kShapeTolerance * photo;
}

bool DecodeEmbedded(FileReader& file, const JpegHead& head, int side, RgbImage* picture) {
  std::vector<uint8_t> bytes(head.thumbnail_length);
  RgbImage small;
  if (!file.Read(head.thumbnail_offset, bytes.size(), bytes.data()) ||
      !DecodeJpeg(bytes.data(), bytes.size(), side, &small)) {
    return false;
  }
  // Without the photo's size there is no shape to compare with, and the thumbnail is used
  // uncropped.
  if (head.width > 0 && head.height > 0 && ShapeDiffers(small, head)) {
    small = CroppedToAspect(small, head.width, head.height);
  }
  // Measured after the crop, which can shorten the longer side. One of 160 pixels serves a side of
  // 100 but not 200, where the photo itself must be decoded.
  if (std::max(small.width, small.height) < side) return false;
  *picture = std::move(small);
  return true;
}

// Tries the embedded thumbnail first and falls back to the whole photo. `orientation` is set from
// the head in both cases, as the pixels are not turned here.
bool MakeJpeg(FileReader& file, int side, RgbImage* picture, int* orientation) {
  const std::vector<uint8_t>* first = file.Keep(0, kJpegHeadBytes);
  if (first == nullptr) return false;
  const JpegHead head = ReadJpegHead(first->data(), first->size());
  *orientation = head.orientation;
  if (head.thumbnail_length > 0 && DecodeEmbedded(file, head, side, picture)) return true;
  std::vector<uint8_t> whole;
  // A stop during the embedded thumbnail's read also ends up here, and must not start the far
  // larger read of the whole file.
  if (file.stopped() || !file.ReadAll(kMaxWholeFileBytes, &whole)) return false;
  // Other segments may have pushed the EXIF block past the first bytes.
  *orientation = ReadJpegHead(whole.data(), whole.size()).orientation;
  return DecodeJpeg(whole.data(), whole.size(), side, picture);
}

}  // namespace

MakeOutcome MakeThumbnail(PictureKind kind, FileReader& file, RgbImage* thumbnail, int side) {
  RgbImage picture;
  // 1 means upright and stays so for every kind but JPEG, the only one that reports an orientation
  // here.
  int orientation = 1;
  bool made = false;
  if (kind == PictureKind::kJpeg) {
    made = MakeJpeg(file, side, &picture, &orientation);
  } else if (kind == PictureKind::kHeif) {
    made = DecodeHeif(file, side, &picture);
  } else if (HasThumbnail(kind)) {
    std::vector<uint8_t> whole;
    made = file.ReadAll(kMaxWholeFileBytes, &whole) &&
           DecodePicture(kind, whole.data(), whole.size(), side, &picture);
  }
  // Asked before `made`, since a read cut short by a stop would otherwise pass for a damaged file.
  if (file.stopped()) return MakeOutcome::kStopped;
  if (!made || picture.empty()) return MakeOutcome::kFailed;
  *thumbnail = Oriented(Fitted(picture, side), orientation);
  return MakeOutcome::kMade;
}

}  // namespace pictures
