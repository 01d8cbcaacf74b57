// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures as plain 8-bit RGB pixels, and what a thumbnail needs done to
// them: fitting into the square, turning upright, cropping, composing alpha.
// No toolkit types, so that the loaders can use them on any thread.
#ifndef GLIDEPATH_CORE_PICTURES_RGB_IMAGE_H
#define GLIDEPATH_CORE_PICTURES_RGB_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures {

/// Side of the square cell that every thumbnail fits into.
constexpr int kThumbnailSide = 100;

/// Rows top to bottom, three bytes a pixel, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {}

  bool empty() const { return pixels.empty(); }
  uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 3; }
};

struct Size {
  int width;
  int height;
};

/// The largest size with the proportions of `width` x `height` that fits a
/// square of `side`; at least 1 x 1.
Size FitSize(int width, int height, int side = kThumbnailSide);

/// Resampled to exactly `width` x `height`: an area average where it shrinks,
/// linear where it grows.
RgbImage Resized(const RgbImage& image, int width, int height);

/// The thumbnail of a picture: fitted into the 100 x 100 square (or one of
/// `side`, for a dense screen), proportions kept, the longer side touching
/// the square.
RgbImage Fitted(const RgbImage& image, int side = kThumbnailSide);

/// Turned upright by an EXIF orientation (1 to 8); other values leave it as
/// it is.
RgbImage Oriented(const RgbImage& image, int orientation);

/// The centred part with the proportions `aspect_width` : `aspect_height`.
RgbImage CroppedToAspect(const RgbImage& image, int aspect_width, int aspect_height);

/// Where a thumbnail sits, centred, in the 100 x 100 cell.
struct Placement {
  int x;
  int y;
};
Placement CellPlacement(const RgbImage& thumbnail);

/// Copies rows of `stride` bytes; with alpha, the pixels are composed over
/// white, the background of the thumbnail views.
RgbImage FromRgbRows(const uint8_t* rows, int width, int height, size_t stride);
RgbImage FromRgbaRows(const uint8_t* rows, int width, int height, size_t stride);
/// Colours and alpha in separate planes, as the toolkit keeps them.
RgbImage FromRgbAndAlpha(const uint8_t* rgb, const uint8_t* alpha, int width, int height);

}  // namespace pictures

#endif
