// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/rgb_image.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// The source pixels that make one target pixel along an axis, with weights
// that add up to one.
struct Taps {
  // The source index that weights[0] belongs to; the other weights follow for the next pixels
  // without gaps.
  int first = 0;
  std::vector<float> weights;
};

// Both sizes must be positive. Shrinking weighs each source pixel by the share of the target pixel
// it covers: from 5 to 2 the scale is 2.5, so target 0 takes pixels 0, 1, 2 with 0.4, 0.4, 0.2 and
// target 1 takes pixels 2, 3, 4 with 0.2, 0.4, 0.4.
std::vector<Taps> AxisTaps(int source, int target) {
  std::vector<Taps> taps(target);
  const double scale = static_cast<double>(source) / target;  // source pixels per target pixel
  for (int i = 0; i < target; ++i) {
    Taps& tap = taps[i];
    if (scale >= 1.0) {
      const double begin = i * scale;
      const double end = std::min<double>(source, (i + 1) * scale);
      tap.first = static_cast<int>(begin);
      // A pixel that starts exactly at the end is left out: an end of 2.0 gives 1. The minimum
      // keeps the index inside the source.
      const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
      for (int s = tap.first; s <= last; ++s) {
        const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
        tap.weights.push_back(static_cast<float>(covered / scale));
      }
    } else {
      // Pixel centres lie at halves, hence the two shifts by 0.5. From 2 to 4, target 1 falls at
      // 0.25 and mixes pixels 0 and 1 with 0.75 and 0.25; target 0 would fall at -0.25 and is
      // clamped to the edge pixel.
      const double centre =
          std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(source - 1));
      tap.first = static_cast<int>(centre);
      const float right = static_cast<float>(centre - tap.first);
      tap.weights.push_back(1.0f - right);
      // On the last source pixel the clamp has made this weight 0, so dropping it loses nothing
      // and avoids a read past the row.
      if (tap.first + 1 < source) tap.weights.push_back(right);
    }
  }
  return taps;
}

void OverWhite(const uint8_t* colour, int alpha, uint8_t* target) {
  for (int c = 0; c < 3; ++c) {
    // Adding 127 before the division rounds to nearest. The sum is at most 255 * 255 + 127, so the
    // result fits a byte. The colour must not be multiplied by alpha already.
    target[c] = static_cast<uint8_t>((colour[c] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
}

uint8_t ToByte(float value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

// 4000 x 3000 with side 100 gives 100 x 75. A very long picture, such as 1000 x 3, would round to
// a height of 0 and gets 1 instead.
Size FitSize(int width, int height, int side) {
  if (width <= 0 || height <= 0) return {side, side};
  if (width >= height) {
    const long fitted = std::lround(static_cast<double>(height) * side / width);
    return {side, static_cast<int>(std::max(1L, fitted))};
  }
  const long fitted = std::lround(static_cast<double>(width) * side / height);
  return {static_cast<int>(std::max(1L, fitted)), side};
}

// Works in two passes, across and then down, and keeps floats in between so that values are
// rounded only once, at the end.
RgbImage Resized(const RgbImage& image, int width, int height) {
  if (image.empty() || width <= 0 || height <= 0) return RgbImage();
  if (width == image.width && height == image.height) return image;
  // Across first: the rows in between are already as narrow as the target.
  const std::vector<Taps> across = AxisTaps(image.width, width);
  std::vector<float> between(static_cast<size_t>(width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* source = image.row(y);
    float* target = between.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Taps& tap = across[x];
      float sum[3] = {0, 0, 0};
      const uint8_t* pixel = source + static_cast<size_t>(tap.first) * 3;
      for (float weight : tap.weights) {
        sum[0] += weight * pixel[0];
        sum[1] += weight * pixel[1];
        sum[2] += weight * pixel[2];
        pixel += 3;
      }
      std::copy_n(sum, 3, target + static_cast<size_t>(x) * 3);
    }
  }
  const std::vector<Taps> down = AxisTaps(image.height, height);
  RgbImage result(width, height);
  std::vector<float> sum(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Taps& tap = down[y];
    for (size_t k = 0; k < tap.weights.size(); ++k) {
      // Weight k belongs to the row k below the first one.
      const float* source = between.data() + static_cast<size_t>(tap.first + k) * width * 3;
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += tap.weights[k] * source[i];
    }
    std::transform(sum.begin(), sum.end(), result.row(y), ToByte);
  }
  return result;
}

RgbImage Fitted(const RgbImage& image, int side) {
  const Size size = FitSize(image.width, image.height, side);
  return Resized(image, size.width, size.height);
}

// Walks over the target and fetches each pixel from the file's picture, so every target pixel is
// written exactly once.
RgbImage Oriented(const RgbImage& image, int orientation) {
  if (orientation < 2 || orientation > 8 || image.empty()) return image;
  // For each orientation: whether the picture's rows are the file's columns,
  // and whether the file runs right to left and bottom to top.
  struct Turn {
    bool swap, flip_x, flip_y;
  };
  // Indexed by orientation - 1. The first entry only holds the place of orientation 1, which has
  // returned above.
  static constexpr Turn kTurns[] = {
      {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
      {true, false, false},  {true, false, true},  {true, true, true},  {true, true, false},
  };
  const Turn turn = kTurns[orientation - 1];
  const int w = image.width;
  const int h = image.height;
  RgbImage result(turn.swap ? h : w, turn.swap ? w : h);
  for (int y = 0; y < result.height; ++y) {
    uint8_t* target = result.row(y);
    for (int x = 0; x < result.width; ++x) {
      // Orientation 6 on a 4 x 3 file gives a 3 x 4 result whose top left pixel comes from column
      // 0, row 2: the file's bottom left.
      const int u = turn.swap ? y : x;
      const int v = turn.swap ? x : y;
      const int sx = turn.flip_x ? w - 1 - u : u;
      const int sy = turn.flip_y ? h - 1 - v : v;
      std::copy_n(image.row(sy) + static_cast<size_t>(sx) * 3, 3,
                  target + static_cast<size_t>(x) * 3);
    }
  }
  return result;
}

// Shortens only the side that is too long: 400 x 300 cropped to 1 : 1 becomes 300 x 300, starting
// at column 50.
RgbImage CroppedToAspect(const RgbImage& image, int aspect_width, int aspect_height) {
  if (image.empty() || aspect_width <= 0 || aspect_height <= 0) return image;
  const double aspect = static_cast<double>(aspect_width) / aspect_height;
  int width = image.width;
  int height = image.height;
  if (static_cast<double>(width) / height > aspect) {
    width = std::max(1, static_cast<int>(std::lround(height * aspect)));
  } else {
    height = std::max(1, static_cast<int>(std::lround(width / aspect)));
  }
  const int left = (image.width - width) / 2;
  const int top = (image.height - height) / 2;
  // The stride stays that of the whole picture, so each step lands on the same column one row
  // down.
  return FromRgbRows(image.row(top) + static_cast<size_t>(left) * 3, width, height,
                     static_cast<size_t>(image.width) * 3);
}

// Meant for thumbnails no larger than the cell; a larger one gets negative offsets. 100 x 75 sits
// at 0, 12.
Placement CellPlacement(const RgbImage& thumbnail) {
  return {(kThumbnailSide - thumbnail.width) / 2, (kThumbnailSide - thumbnail.height) / 2};
}

// The stride counts bytes and may exceed width * 3; what lies beyond the width is not read.
RgbImage FromRgbRows(const uint8_t* rows, int width, int height, size_t stride) {
  RgbImage result(width, height);
  for (int y = 0; y < height; ++y) {
    std::copy_n(rows + y * stride, static_cast<size_t>(width) * 3, result.row(y));
  }
  return result;
}

RgbImage FromRgbaRows(const uint8_t* rows, int width, int height, size_t stride) {
  RgbImage result(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = rows + y * stride;
    uint8_t* target = result.row(y);
    for (int x = 0; x < width; ++x, source += 4, target += 3) OverWhite(source, source[3], target);
  }
  return result;
}

RgbImage FromRgbAndAlpha(const uint8_t* rgb, const uint8_t* alpha, int width, int height) {
  RgbImage result(width, height);
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) OverWhite(rgb + i * 3, alpha[i], &result.pixels[i * 3]);
  return result;
}

}  // namespace pictures
