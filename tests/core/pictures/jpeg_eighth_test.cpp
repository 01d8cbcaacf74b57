// SPDX-License-Identifier: GPL-3.0-or-later
// The DC-only pass gives libjpeg-turbo's own picture at one eighth, for
// every sampling, restart interval and table kind a baseline JPEG may use;
// anything else it leaves to libjpeg.
#include "core/pictures/jpeg_eighth.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/pictures/jpeg_codec.h"
#include "picture_fixtures.h"

namespace {

using picture_test::JpegOptions;
using pictures::RgbImage;

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

bool Eighth(const std::string& jpeg, RgbImage* image) {
  return pictures::DecodeJpegEighth(Bytes(jpeg), jpeg.size(), image);
}

RgbImage DecodedEighth(const std::string& jpeg) {
  RgbImage image;
  EXPECT_TRUE(Eighth(jpeg, &image));
  return image;
}

// Where libjpeg-turbo enlarges the colour planes by repeating samples, the
// pass gives its picture to the bit, whatever the tables, restart markers
// and size (ending mid-block and mid-MCU too).
TEST(JpegEighthTest, GivesLibjpegsPicture) {
  struct Case {
    const char* name;
    JpegOptions options;
  };
  const Case cases[] = {
      {"4:2:2", JpegOptions{90, 2, 1}},
      {"4:4:0", JpegOptions{90, 1, 2}},
      {"4:4:4", JpegOptions{90, 1, 1}},
      {"restart every MCU", JpegOptions{90, 2, 1, 1}},
      {"restart every 7 MCUs", JpegOptions{75, 1, 2, 7}},
      {"optimised tables", JpegOptions{95, 2, 1, 0, true}},
      {"greyscale", JpegOptions{90, 1, 1, 0, false, false, true}},
      {"greyscale, restarts", JpegOptions{60, 1, 1, 5, true, false, true}},
      {"quality 100", JpegOptions{100, 1, 1}},
      {"quality 10", JpegOptions{10, 2, 1}},
  };
  const std::pair<int, int> sizes[] = {{333, 257}, {640, 480}, {17, 9}, {8, 8}};
  for (const auto& [width, height] : sizes) {
    const RgbImage picture = picture_test::PhotoLike(width, height, width);
    for (const Case& c : cases) {
      const std::string jpeg = picture_test::EncodeJpegWith(picture, c.options);
      const RgbImage ours = DecodedEighth(jpeg);
      const RgbImage reference = picture_test::LibjpegEighth(jpeg);
      ASSERT_EQ(ours.width, reference.width) << c.name;
      ASSERT_EQ(ours.height, reference.height) << c.name;
      EXPECT_EQ(ours.pixels, reference.pixels) << c.name << " " << width << "x" << height;
    }
  }
}

// With colour planes of half the size both ways (most photos), libjpeg-turbo
// computes them at twice our resolution; on a photo, thumbnails made from
// either differ by a shade at most.
TEST(JpegEighthTest, GivesLibjpegsThumbnailFromHalvedColourPlanes) {
  const RgbImage picture = picture_test::PhotoLike(1600, 1200);
  for (const JpegOptions& options :
       {JpegOptions{90, 2, 2}, JpegOptions{92, 2, 2, 1}, JpegOptions{100, 2, 2, 0, true}}) {
    const std::string jpeg = picture_test::EncodeJpegWith(picture, options);
    const RgbImage ours = pictures::Fitted(DecodedEighth(jpeg));
    const RgbImage reference = pictures::Fitted(picture_test::LibjpegEighth(jpeg));
    ASSERT_EQ(ours.pixels.size(), reference.pixels.size());
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
      ASSERT_NEAR(ours.pixels[i], reference.pixels[i], 3) << "byte " << i;
    }
  }
}

TEST(JpegEighthTest, LeavesOtherJpegsToLibjpeg) {
  const RgbImage picture = picture_test::PhotoLike(320, 240);
  const std::string baseline = picture_test::EncodeJpegWith(picture, JpegOptions{});
  // Each scan's data ends with the last bytes before EOI; a cut inside it
  // and a restart marker out of turn are damage.
  const std::string restarted = picture_test::EncodeJpegWith(picture, JpegOptions{90, 2, 2, 2});
  std::string misnumbered = restarted;
  const size_t marker = misnumbered.find("\xFF\xD1");
  ASSERT_NE(marker, std::string::npos);
  misnumbered[marker + 1] = '\xD3';
  struct Case {
    const char* name;
    std::string jpeg;
  };
  const Case cases[] = {
      {"progressive", picture_test::EncodeJpegWith(picture, JpegOptions{90, 2, 2, 0, false, true})},
      {"cut in its data", baseline.substr(0, baseline.size() / 2)},
      {"cut before its data", baseline.substr(0, 300)},
      {"restart marker out of turn", misnumbered},
      {"not a JPEG", picture_test::Png(picture)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    RgbImage image;
    EXPECT_FALSE(Eighth(c.jpeg, &image)) << c.name;
  }
}

TEST(JpegEighthTest, DamagedDataNeverReadsOutsideIt) {
  const std::string jpeg =
      picture_test::EncodeJpegWith(picture_test::PhotoLike(200, 150), JpegOptions{90, 2, 2, 3});
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = jpeg;
    for (int flips = 0; flips < 1 + round % 5; ++flips) {
      damaged[2 + random() % (damaged.size() - 2)] = static_cast<char>(random());
    }
    std::unique_ptr<uint8_t[]> exact(new uint8_t[damaged.size()]);
    std::copy(damaged.begin(), damaged.end(), exact.get());
    RgbImage image;
    if (pictures::DecodeJpegEighth(exact.get(), damaged.size(), &image)) {
      EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 3);
    }
  }
}

TEST(JpegEighthTest, TakesOverFromLibjpegAtOneEighthOnly) {
  const std::string jpeg = picture_test::Jpeg(picture_test::PhotoLike(1200, 900));
  RgbImage decoded;
  ASSERT_TRUE(pictures::DecodeJpeg(Bytes(jpeg), jpeg.size(), 100, &decoded));
  EXPECT_EQ(decoded.pixels, DecodedEighth(jpeg).pixels);
  ASSERT_TRUE(pictures::DecodeJpeg(Bytes(jpeg), jpeg.size(), 200, &decoded));
  EXPECT_EQ(decoded.width, 300);  // 2/8: libjpeg's own scaling
}

}  // namespace
