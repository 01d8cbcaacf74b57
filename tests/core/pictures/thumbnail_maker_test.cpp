// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails from every picture type: the EXIF thumbnail where it serves,
// upright, fitted, and from no more bytes than needed; damaged files fail
// without harm.
#include "core/pictures/thumbnail_maker.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "core/pictures/exif_reader.h"
#include "picture_fixtures.h"

namespace {

using picture_test::Exif;
using picture_test::ReadLog;
using picture_test::Side;
using pictures::MakeOutcome;
using pictures::PictureKind;
using pictures::RgbImage;

// Each test builds a picture in memory or reads a fixture, passes its bytes to MakeFrom and
// examines the Made that comes back. It holds the outcome, the thumbnail and a log of the reads,
// so a test can check how much of the file was needed as well as what came out. The test pictures
// carry red along the top and blue along the left, which shows whether a result is upright; a
// plain green embedded thumbnail shows whether it was used instead of the photo. Later tests feed
// in damaged bytes, stops and failing reads.
struct Made {
  MakeOutcome outcome = MakeOutcome::kFailed;
  RgbImage thumbnail;
  ReadLog log;
};

Made MakeFrom(PictureKind kind, const std::string& bytes, pictures::StopCheck stop = {},
              int fail_after = -1, int side = pictures::kThumbnailSide) {
  // The log is shared with the read function inside the reader, so the counts made during
  // MakeThumbnail are visible here afterwards. fail_after has to be set before the first read.
  auto log = std::make_shared<ReadLog>();
  log->fail_after = fail_after;
  pictures::FileReader file(
      picture_test::MemoryRead(std::make_shared<const std::string>(bytes), log), bytes.size(),
      std::move(stop));
  Made made;
  made.outcome = pictures::MakeThumbnail(kind, file, &made.thumbnail, side);
  made.log = *log;
  return made;
}

bool IsUprightBanded(const RgbImage& thumbnail) {
  // Two sides are needed: a left-right mirror would keep red on top but move blue to the right.
  return picture_test::SideOf(thumbnail, picture_test::kRed) == Side::kTop &&
         picture_test::SideOf(thumbnail, picture_test::kBlue) == Side::kLeft;
}

std::string Fixture(const std::string& name) {
  return picture_test::ReadBytes(std::string(GLIDEPATH_PICTURE_FIXTURES) + "/" + name);
}

// A photo large enough that its first 64 KiB are a small part of it.
const std::string& NoisyPhoto() {
  // Encoded once and reused by several tests, because a 1600 x 1200 encoding is slow to repeat.
  static const std::string photo = picture_test::Jpeg(picture_test::Banded(1600, 1200, 60), 92);
  return photo;
}

TEST(ThumbnailMakerTest, JpegUsesItsEmbeddedThumbnailFromTheFirstBytes) {
  // A green thumbnail on a banded photo: green shows which one was used.
  const std::string file = picture_test::WithExif(
      NoisyPhoto(),
      Exif{0, picture_test::Jpeg(picture_test::Solid(160, 120, picture_test::kGreen))});
  // Guards the test itself: with a file this much larger than the head, reading all of it could
  // not pass the byte limit below.
  ASSERT_GT(file.size(), 10 * pictures::kJpegHeadBytes);
  const Made made = MakeFrom(PictureKind::kJpeg, file);
  ASSERT_EQ(made.outcome, MakeOutcome::kMade);
  EXPECT_EQ(made.thumbnail.width, 100);
  EXPECT_EQ(made.thumbnail.height, 75);
  // Row 2 is close to the top edge, where the banded photo would show red, so green there can only
  // come from the embedded thumbnail.
  EXPECT_TRUE(picture_test::Near(made.thumbnail, 50, 2, picture_test::kGreen));
  EXPECT_LE(made.log.bytes, pictures::kJpegHeadBytes);
  // One call means that the header and the thumbnail came from the same read.
  EXPECT_EQ(made.log.calls, 1);
}

TEST(ThumbnailMakerTest, ADenseScreensThumbnailIsMadeAtItsPixelSize) {
  // A 160 x 120 embedded thumbnail serves a 100-point cell at 1x, not at 2x:
  // there the photo is decoded, for a 200 x 150 thumbnail.
  const std::string file = picture_test::WithExif(
      NoisyPhoto(), Exif{0, picture_test::Jpeg(picture_test::Banded(160, 120, 60))});
  // The photo is 4:3, so the heights are 100 * 3/4 = 75, 200 * 3/4 = 150 and 300 * 3/4 = 225.
  // Sides 200 and 300 are both beyond the 160 pixels of the embedded thumbnail.
  for (const auto& [side, width, height] :
       {std::tuple<int, int, int>{100, 100, 75}, std::tuple<int, int, int>{200, 200, 150},
        std::tuple<int, int, int>{300, 300, 225}}) {
    const Made made = MakeFrom(PictureKind::kJpeg, file, {}, -1, side);
    ASSERT_EQ(made.outcome, MakeOutcome::kMade) << side;
    EXPECT_EQ(made.thumbnail.width, width) << side;
    EXPECT_EQ(made.thumbnail.height, height) << side;
    EXPECT_TRUE(IsUprightBanded(made.thumbnail)) << side;
  }
}

TEST(ThumbnailMakerTest, JpegWithoutAUsableThumbnailIsDecodedWhole) {
  struct Case {
    const char* name;
    std::string thumbnail;
  };
  // The 80 x 60 thumbnail is valid but would have to be enlarged to reach 100. The damaged one
  // starts with JPEG markers, so a look at its first bytes does not rule it out; only decoding
  // does.
  const Case cases[] = {
      {"no thumbnail", ""},
      {"thumbnail under 100 pixels",
       picture_test::Jpeg(picture_test::Solid(80, 60, picture_test::kGreen))},
      {"damaged thumbnail", std::string("\xFF\xD8\xFF\xDB garbage")},
  };
  for (const Case& c : cases) {
    const std::string file = picture_test::WithExif(NoisyPhoto(), Exif{0, c.thumbnail});
    const Made made = MakeFrom(PictureKind::kJpeg, file);
    ASSERT_EQ(made.outcome, MakeOutcome::kMade) << c.name;
    // Had the green thumbnail been used, there would be no red or blue side to find.
    EXPECT_TRUE(IsUprightBanded(made.thumbnail)) << c.name;
    // Equality also shows that the bytes read while looking for a thumbnail are kept: reading the
    // head a second time would push the total over the file size.
    EXPECT_EQ(made.log.bytes, file.size()) << c.name;
  }
}

TEST(ThumbnailMakerTest, BarsPaddingAnEmbeddedThumbnailAreCutOff) {
  // A 16:9 photo whose 4:3 thumbnail carries black bars above and below.
  RgbImage padded = picture_test::Solid(160, 120, {0, 0, 0});
  const RgbImage inside = picture_test::Solid(160, 90, picture_test::kGreen);
  // The 90 picture rows leave 120 - 90 = 30 black ones, so starting at row 15 puts 15 above and 15
  // below.
  std::copy(inside.pixels.begin(), inside.pixels.end(), padded.row(15));
  const std::string file = picture_test::WithExif(
      picture_test::Jpeg(picture_test::Banded(640, 360)), Exif{0, picture_test::Jpeg(padded, 95)});
  const Made made = MakeFrom(PictureKind::kJpeg, file);
  ASSERT_EQ(made.outcome, MakeOutcome::kMade);
  EXPECT_EQ(made.thumbnail.width, 100);
  // 100 * 360 / 640 = 56.25, which becomes 56. With the bars left in, the height would be 75.
  EXPECT_EQ(made.thumbnail.height, 56);
  // Row 3 from each edge: JPEG blurs the bars a little into the picture.
  EXPECT_TRUE(picture_test::Near(made.thumbnail, 50, 3, picture_test::kGreen));
  // The last row is 55, so row 52 is as far from the bottom as row 3 is from the top.
  EXPECT_TRUE(picture_test::Near(made.thumbnail, 50, 52, picture_test::kGreen));
}

TEST(ThumbnailMakerTest, RotatedJpegsComeOutUpright) {
  const std::string photo = picture_test::Jpeg(picture_test::Banded(640, 480));
  const std::string thumbnail = picture_test::Jpeg(picture_test::Banded(160, 120));
  // Both sources are turned: the embedded thumbnail is stored in the same orientation as the
  // photo, so the tag has to be applied whichever of the two is used.
  for (bool with_thumbnail : {true, false}) {
    for (const picture_test::OrientationCase& c : picture_test::kOrientations) {
      const std::string file = picture_test::WithExif(
          photo, Exif{c.orientation, with_thumbnail ? thumbnail : std::string()});
      const Made made = MakeFrom(PictureKind::kJpeg, file);
      ASSERT_EQ(made.outcome, MakeOutcome::kMade);
      // EXIF orientations 5 to 8 swap rows and columns, so 100 x 75 becomes 75 x 100; 1 to 4 keep
      // the shape.
      const bool turned = c.orientation >= 5;
      EXPECT_EQ(made.thumbnail.width, turned ? 75 : 100) << c.orientation;
      EXPECT_EQ(made.thumbnail.height, turned ? 100 : 75) << c.orientation;
      // Red marks the first stored row and blue the first stored column. Where the two end up
      // tells all eight orientations apart, which the size alone could not.
      EXPECT_EQ(picture_test::SideOf(made.thumbnail, picture_test::kRed), c.first_row)
          << c.orientation << (with_thumbnail ? " with thumbnail" : "");
      EXPECT_EQ(picture_test::SideOf(made.thumbnail, picture_test::kBlue), c.first_column)
          << c.orientation << (with_thumbnail ? " with thumbnail" : "");
    }
  }
}

TEST(ThumbnailMakerTest, EveryPictureTypeMakesAFittedThumbnail) {
  const RgbImage banded = picture_test::Banded(320, 240);
  struct Case {
    const char* name;
    PictureKind kind;
    std::string bytes;
  };
  const Case cases[] = {
      {"JPEG", PictureKind::kJpeg, picture_test::Jpeg(banded)},
      {"PNG", PictureKind::kPng, picture_test::Png(banded)},
      {"GIF", PictureKind::kGif, picture_test::Gif(banded)},
      {"TIFF", PictureKind::kTiff, picture_test::Tiff(banded)},
      {"WebP", PictureKind::kWebp, picture_test::Webp(banded)},
      {"HEIC with a thumbnail item", PictureKind::kHeif, Fixture("thumbnailed.heic")},
      {"HEIC without", PictureKind::kHeif, Fixture("plain.heic")},
  };
  for (const Case& c : cases) {
    // An empty string here points to a failed encoder or fixture, not to the thumbnail code.
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const Made made = MakeFrom(c.kind, c.bytes);
    ASSERT_EQ(made.outcome, MakeOutcome::kMade) << c.name;
    EXPECT_EQ(made.thumbnail.width, 100) << c.name;
    EXPECT_EQ(made.thumbnail.height, 75) << c.name;
    EXPECT_TRUE(IsUprightBanded(made.thumbnail)) << c.name;
  }
}

TEST(ThumbnailMakerTest, TransparentPartsComeOutWhite) {
  const RgbImage banded = picture_test::Banded(200, 200);
  for (const auto& [kind, bytes] :
       {std::pair{PictureKind::kPng, picture_test::Png(banded, true)},
        std::pair{PictureKind::kWebp, picture_test::Webp(banded, true)}}) {
    const Made made = MakeFrom(kind, bytes);
    ASSERT_EQ(made.outcome, MakeOutcome::kMade);
    // 200 x 200 is halved, so column 90 comes from about column 180 of the source, in its
    // transparent part, and column 30 from about column 60, in its opaque part.
    EXPECT_TRUE(picture_test::Near(made.thumbnail, 90, 50, {255, 255, 255}, 2));
    EXPECT_TRUE(picture_test::Near(made.thumbnail, 30, 50, picture_test::kGrey, 2));
  }
}

TEST(ThumbnailMakerTest, HeicWithAThumbnailItemReadsLittleMore) {
  const std::string file = Fixture("thumbnailed.heic");
  // Keeps the limit below meaningful: a tenth of this file is at least 50,000 bytes, and a small
  // fixture would prove little.
  ASSERT_GT(file.size(), 500000u);
  const Made made = MakeFrom(PictureKind::kHeif, file);
  ASSERT_EQ(made.outcome, MakeOutcome::kMade);
  EXPECT_LT(made.log.bytes, file.size() / 10);
}

TEST(ThumbnailMakerTest, DamagedOrMislabelledFilesFail) {
  const std::string jpeg = picture_test::Jpeg(picture_test::Banded(64, 48));
  const std::string heic = Fixture("plain.heic");
  const std::string png = picture_test::Png(picture_test::Banded(64, 48));
  std::string noise(5000, '\0');
  // A formula instead of a random source gives the same noise in each run. Its first byte is 0, so
  // it does not begin like a JPEG, PNG, GIF, TIFF or WebP.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
  // A PNG header that claims 60000 x 60000 pixels: refused before decoding.
  std::string huge_png = png;
  // Width and height start at offset 16 of a PNG, after the 8-byte signature and the chunk's
  // 4-byte length and 4-byte type. Both are big-endian, and 0xEA60 is 60000. The length of 8 is
  // passed because the text starts with a zero byte.
  huge_png.replace(16, 8, std::string("\0\0\xEA\x60\0\0\xEA\x60", 8));
  struct Case {
    const char* name;
    PictureKind kind;
    std::string bytes;
  };
  // The kind passed in decides the decoder, not the content: a valid PNG fails as a JPEG, and a
  // valid JPEG fails when it is called a video.
  const Case cases[] = {
      {"empty JPEG", PictureKind::kJpeg, ""},
      {"JPEG cut after its start", PictureKind::kJpeg, jpeg.substr(0, 30)},
      {"noise as JPEG", PictureKind::kJpeg, noise},
      {"PNG as JPEG", PictureKind::kJpeg, png},
      {"PNG cut short", PictureKind::kPng, png.substr(0, 60)},
      {"noise as PNG", PictureKind::kPng, noise},
      {"huge PNG", PictureKind::kPng, huge_png},
      {"noise as GIF", PictureKind::kGif, noise},
      {"noise as TIFF", PictureKind::kTiff, noise},
      {"noise as WebP", PictureKind::kWebp, noise},
      {"HEIC cut short", PictureKind::kHeif, heic.substr(0, heic.size() / 2)},
      {"noise as HEIC", PictureKind::kHeif, noise},
      {"a video", PictureKind::kVideo, jpeg},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeFrom(c.kind, c.bytes).outcome, MakeOutcome::kFailed) << c.name;
  }
}

// Random damage to files of every type: a thumbnail or a failure, never a
// crash or a read outside the file (the sanitizer build tells).
TEST(ThumbnailMakerTest, RandomlyDamagedFilesMakeAThumbnailOrFail) {
  const RgbImage banded = picture_test::Banded(96, 64);
  struct Case {
    PictureKind kind;
    std::string bytes;
  };
  const Case cases[] = {
      {PictureKind::kJpeg,
       picture_test::WithExif(picture_test::Jpeg(picture_test::Banded(800, 600)),
                              Exif{6, picture_test::Jpeg(banded)})},
      {PictureKind::kHeif, Fixture("plain.heic")},
      {PictureKind::kPng, picture_test::Png(banded)},
      {PictureKind::kGif, picture_test::Gif(banded)},
      {PictureKind::kTiff, picture_test::Tiff(banded)},
      {PictureKind::kWebp, picture_test::Webp(banded)},
  };
  // The fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 random(3);
  for (const Case& c : cases) {
    for (int round = 0; round < 150; ++round) {
      std::string damaged = c.bytes;
      // One to four bytes are overwritten, by round: round 0 changes one, round 3 four, round 4
      // one again.
      for (int flips = 0; flips < 1 + round % 4; ++flips) {
        damaged[random() % damaged.size()] = static_cast<char>(random());
      }
      const Made made = MakeFrom(c.kind, damaged);
      // Only upper limits are checked, since damage to a header may change the shape or the
      // orientation of a picture that still decodes.
      if (made.outcome == MakeOutcome::kMade) {
        EXPECT_LE(made.thumbnail.width, 100);
        EXPECT_LE(made.thumbnail.height, 100);
      }
      // Twice the size leaves room for reading parts again when an embedded thumbnail proves
      // useless, but catches damaged offsets that send the reader round in circles.
      EXPECT_LE(made.log.bytes, 2 * damaged.size());
    }
  }
}

TEST(ThumbnailMakerTest, AStopOrABrokenReadEndsTheWork) {
  const std::string file = NoisyPhoto();
  // The stop holds from the start, so it has to be asked before the first read; no call may reach
  // the file.
  const Made stopped = MakeFrom(PictureKind::kJpeg, file, [] { return true; });
  EXPECT_EQ(stopped.outcome, MakeOutcome::kStopped);
  EXPECT_EQ(stopped.log.calls, 0);

  // A new generation while the photo is read: no further read.
  int asked = 0;
  // The first question gets a no and lets one read through, the second a yes. The photo is far
  // larger than one head, so a second read would be needed to finish it.
  const Made later = MakeFrom(PictureKind::kJpeg, file, [&asked] { return ++asked > 1; });
  EXPECT_EQ(later.outcome, MakeOutcome::kStopped);
  EXPECT_EQ(later.log.calls, 1);

  // No stop is given here, so a read that breaks off must be reported as a failure and not as a
  // stop.
  const Made broken = MakeFrom(PictureKind::kJpeg, file, {}, 1);
  EXPECT_EQ(broken.outcome, MakeOutcome::kFailed);
}

}  // namespace
