// SPDX-License-Identifier: GPL-3.0-or-later
// The EXIF reader: orientation and embedded thumbnail from well-formed
// blocks in both byte orders, nothing from blocks that point elsewhere, and
// no read outside the bytes given, however they are cut or damaged.
#include "core/pictures/exif_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "picture_fixtures.h"

namespace {

using picture_test::Exif;
using pictures::JpegHead;

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

JpegHead Head(const std::string& file) { return pictures::ReadJpegHead(Bytes(file), file.size()); }

const std::string& Photo() {
  static const std::string photo = picture_test::Jpeg(picture_test::Banded(320, 200));
  return photo;
}

const std::string& SmallJpeg() {
  static const std::string small = picture_test::Jpeg(picture_test::Banded(160, 100));
  return small;
}

TEST(ExifReaderTest, ReadsOrientationThumbnailAndSize) {
  struct Case {
    const char* name;
    bool with_block;
    Exif exif;
    int orientation;
    bool thumbnail;
  };
  const Case cases[] = {
      {"no EXIF block", false, Exif{}, 1, false},
      {"empty block", true, Exif{}, 1, false},
      {"orientation, little-endian", true, Exif{6, "", false}, 6, false},
      {"orientation, big-endian", true, Exif{8, "", true}, 8, false},
      {"thumbnail, little-endian", true, Exif{3, SmallJpeg(), false}, 3, true},
      {"thumbnail, big-endian", true, Exif{0, SmallJpeg(), true}, 1, true},
      {"thumbnail not JPEG-compressed", true, Exif{0, SmallJpeg(), false, 1}, 1, false},
      {"thumbnail past the block", true, Exif{0, SmallJpeg(), false, 6, 40}, 1, false},
      {"orientation out of range", true, Exif{9, "", false}, 1, false},
  };
  for (const Case& c : cases) {
    const std::string file = c.with_block ? picture_test::WithExif(Photo(), c.exif) : Photo();
    const JpegHead head = Head(file);
    EXPECT_TRUE(head.is_jpeg) << c.name;
    EXPECT_EQ(head.orientation, c.orientation) << c.name;
    EXPECT_EQ(head.width, 320) << c.name;
    EXPECT_EQ(head.height, 200) << c.name;
    ASSERT_EQ(head.thumbnail_length > 0, c.thumbnail) << c.name;
    if (c.thumbnail) {
      EXPECT_EQ(file.substr(head.thumbnail_offset, head.thumbnail_length), SmallJpeg()) << c.name;
    }
  }
}

TEST(ExifReaderTest, RefusesWhatIsNotAJpeg) {
  for (const std::string& bytes : {std::string(), std::string("\xFF"), std::string("GIF89a..."),
                                   picture_test::Png(picture_test::Banded(8, 8))}) {
    EXPECT_FALSE(Head(bytes).is_jpeg);
  }
}

TEST(ExifReaderTest, ASecondDirectoryThatIsTheFirstIsNotFollowed) {
  // IFD0 with one orientation entry whose link to the next directory points
  // back at itself.
  std::string tiff("II\x2A\0\x08\0\0\0", 8);
  tiff += std::string("\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\x08\0\0\0", 18);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  std::string app1 = {'\xFF', '\xE1', 0, static_cast<char>(body.size() + 2)};
  const std::string file = Photo().substr(0, 2) + app1 + body + Photo().substr(2);
  const JpegHead head = Head(file);
  EXPECT_EQ(head.orientation, 6);
  EXPECT_EQ(head.thumbnail_length, 0u);
}

// Every cut of a file and random damage to its EXIF block: the reader stays
// inside the bytes (the sanitizers and the bounds below would tell) and
// never points a thumbnail outside them.
TEST(ExifReaderTest, StaysInsideCutOrDamagedBytes) {
  const std::string file = picture_test::WithExif(Photo(), Exif{6, SmallJpeg(), true});
  for (size_t cut = 0; cut <= file.size(); cut += cut < 400 ? 1 : 97) {
    const std::string part = file.substr(0, cut);
    const JpegHead head = Head(part);
    EXPECT_LE(head.thumbnail_offset + head.thumbnail_length, file.size()) << cut;
  }
  std::mt19937 random(11);
  const size_t exif_end = 2 + 4 + 6 + 64 + SmallJpeg().size();
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = file;
    for (int flips = 0; flips < 4; ++flips) {
      damaged[2 + random() % (exif_end - 2)] = static_cast<char>(random());
    }
    // Copied into a buffer of exactly its size, so that a read past it is
    // a read past the allocation.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[damaged.size()]);
    std::copy(damaged.begin(), damaged.end(), exact.get());
    const JpegHead head = pictures::ReadJpegHead(exact.get(), damaged.size());
    EXPECT_LE(head.thumbnail_offset + head.thumbnail_length, damaged.size());
    EXPECT_GE(head.orientation, 1);
    EXPECT_LE(head.orientation, 8);
  }
}

TEST(ExifReaderTest, AnExifBlockBeyondTheFirstBytesIsNotSeenThere) {
  Exif exif{6, SmallJpeg(), false};
  exif.padding_before = pictures::kJpegHeadBytes;
  const std::string file = picture_test::WithExif(Photo(), exif);
  const JpegHead first = pictures::ReadJpegHead(Bytes(file), pictures::kJpegHeadBytes);
  EXPECT_EQ(first.orientation, 1);
  EXPECT_EQ(first.thumbnail_length, 0u);
  EXPECT_EQ(Head(file).orientation, 6);
}

TEST(ReadTiffSizeTest, ReadsTheFirstImagesSize) {
  int width = 0;
  int height = 0;
  const std::string tiff = picture_test::Tiff(picture_test::Banded(37, 21));
  ASSERT_TRUE(pictures::ReadTiffSize(Bytes(tiff), tiff.size(), &width, &height));
  EXPECT_EQ(width, 37);
  EXPECT_EQ(height, 21);
  EXPECT_FALSE(pictures::ReadTiffSize(Bytes(tiff), 6, &width, &height));
}

}  // namespace
