// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting, turning and cropping of thumbnails.
#include "core/pictures/rgb_image.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"

namespace {

using picture_test::Rgb;
using picture_test::Side;
using pictures::RgbImage;

TEST(FitSizeTest, KeepsProportionsWithTheLongerSideTouching) {
  struct Case {
    int width, height;
    int fitted_width, fitted_height;
  };
  // The longer side becomes 100 and the other follows in proportion: 160x90 gives 56.25, kept as
  // 56. Small pictures are enlarged (50x25 to 100x50), and a side that would vanish stays 1, as
  // for 10000x10, where the proportion gives 0.1.
  const Case cases[] = {
      {4032, 3024, 100, 75}, {3024, 4032, 75, 100}, {100, 100, 100, 100}, {50, 25, 100, 50},
      {10000, 10, 100, 1},   {1, 1, 100, 100},      {3, 2000, 1, 100},    {160, 90, 100, 56},
  };
  for (const Case& c : cases) {
    const pictures::Size size = pictures::FitSize(c.width, c.height);
    EXPECT_EQ(size.width, c.fitted_width) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.fitted_height) << c.width << "x" << c.height;
  }
}

TEST(ResizedTest, AveragesWhenShrinkingAndKeepsFlatColours) {
  RgbImage stripes(4, 1);
  // Columns alternate 0, 255, 0, 255, so their mean is 127.5 and either rounding passes. Picking a
  // single source column would give 0 or 255 and fail.
  for (int x = 0; x < 4; ++x) std::fill_n(stripes.row(0) + x * 3, 3, x % 2 == 0 ? 0 : 255);
  const RgbImage shrunk = pictures::Resized(stripes, 1, 1);
  EXPECT_NEAR(shrunk.pixels[0], 128, 1);

  // Each size is shrunk in width and enlarged in height by the same call. A flat colour has to
  // survive both within 1, which fails if the weights of the blended pixels don't add up to one.
  for (const auto& [width, height] : {std::pair{37, 91}, std::pair{300, 7}, std::pair{100, 100}}) {
    const RgbImage flat =
        pictures::Resized(picture_test::Solid(width, height, picture_test::kBlue), 23, 150);
    ASSERT_EQ(flat.width, 23);
    ASSERT_EQ(flat.height, 150);
    for (int y = 0; y < flat.height; y += 7) {
      for (int x = 0; x < flat.width; x += 5) {
        EXPECT_TRUE(picture_test::Near(flat, x, y, picture_test::kBlue, 1)) << x << "," << y;
      }
    }
  }
}

TEST(OrientedTest, PutsTheFilesFirstRowAndColumnWhereExifSays) {
  // Red marks the file's first rows, blue its first columns.
  const RgbImage stored = picture_test::Banded(160, 120);
  for (const picture_test::OrientationCase& c : picture_test::kOrientations) {
    const RgbImage upright = pictures::Oriented(stored, c.orientation);
    // Orientations 5 to 8 swap the sides, so 160x120 comes out as 120x160.
    const bool turned = c.orientation >= 5;
    EXPECT_EQ(upright.width, turned ? 120 : 160) << c.orientation;
    EXPECT_EQ(picture_test::SideOf(upright, picture_test::kRed), c.first_row) << c.orientation;
    EXPECT_EQ(picture_test::SideOf(upright, picture_test::kBlue), c.first_column) << c.orientation;
  }
  // Values outside 1 to 8 leave the pixels as they were.
  EXPECT_EQ(pictures::Oriented(stored, 0).pixels, stored.pixels);
  EXPECT_EQ(pictures::Oriented(stored, 9).pixels, stored.pixels);
}

TEST(CroppedToAspectTest, CutsThePaddingBarsOff) {
  // A 16:9 photo's picture in a 4:3 frame: bars above and below.
  RgbImage framed = picture_test::Solid(160, 120, {0, 0, 0});
  const RgbImage inside = picture_test::Solid(160, 90, picture_test::kGreen);
  // Row 15 is (120 - 90) / 2, leaving 15 black rows above and below. One copy suffices because
  // both pictures are 160 wide.
  std::copy(inside.pixels.begin(), inside.pixels.end(), framed.row(15));
  const RgbImage cropped = pictures::CroppedToAspect(framed, 1920, 1080);
  EXPECT_EQ(cropped.width, 160);
  EXPECT_EQ(cropped.height, 90);
  // The outermost rows are checked, since a bar row left behind would show there as black.
  EXPECT_TRUE(picture_test::Near(cropped, 80, 0, picture_test::kGreen, 1));
  EXPECT_TRUE(picture_test::Near(cropped, 80, 89, picture_test::kGreen, 1));
}

TEST(CellPlacementTest, CentresTheThumbnail) {
  const RgbImage wide(100, 75);
  // Offsets are within a 100x100 cell: (100 - 75) / 2 is 12.5, cut to 12.
  EXPECT_EQ(pictures::CellPlacement(wide).x, 0);
  EXPECT_EQ(pictures::CellPlacement(wide).y, 12);
  const RgbImage tall(56, 100);
  EXPECT_EQ(pictures::CellPlacement(tall).x, 22);
  EXPECT_EQ(pictures::CellPlacement(tall).y, 0);
}

TEST(FromRgbaRowsTest, ComposesOverWhite) {
  // Opaque red, fully transparent red, half-transparent blue and an unchecked pixel, 8 bytes a
  // row. At alpha 128 white adds 255 - 128 = 127 to red and green.
  const uint8_t rows[] = {255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 128, 9, 9, 9, 9};
  const RgbImage image = pictures::FromRgbaRows(rows, 2, 2, 8);
  EXPECT_TRUE(picture_test::Near(image, 0, 0, {255, 0, 0}, 0));
  EXPECT_TRUE(picture_test::Near(image, 1, 0, {255, 255, 255}, 0));
  EXPECT_TRUE(picture_test::Near(image, 0, 1, {127, 127, 255}, 1));
}

}  // namespace
