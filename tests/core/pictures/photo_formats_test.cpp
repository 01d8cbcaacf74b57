// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC photos converted to JPEG (pixels upright, EXIF and colour profile
// kept, read back with libexif and libjpeg) and video thumbnails through
// FFmpeg from clips with their index at the start and at the end.
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "core/pictures/heic_to_jpeg.h"
#include "core/pictures/jpeg_codec.h"
#include "core/pictures/video_thumbnail.h"
#include "device_fixture.h"
#include "heic_fixtures.h"
#include "picture_fixtures.h"

namespace {

using device_test::TempFolder;
using picture_test::Rgb;

const Rgb kRed{230, 20, 20};
const Rgb kBlue{20, 20, 230};

// Left half red, right half blue.
pictures::RgbImage Halves(int width, int height) {
  pictures::RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb& c = x < width / 2 ? kRed : kBlue;
      uint8_t* p = image.row(y) + x * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  return image;
}

std::string ExifText(ExifData* data, ExifTag tag) {
  ExifEntry* entry = exif_data_get_entry(data, tag);
  if (entry == nullptr) return "";
  char text[128];
  exif_entry_get_value(entry, text, sizeof text);
  return text;
}

// The ICC profile of a JPEG file, as libjpeg reads it back.
std::string IccOf(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
  jpeg_read_header(&info, TRUE);
  JOCTET* data = nullptr;
  unsigned size = 0;
  std::string icc;
  if (jpeg_read_icc_profile(&info, &data, &size)) icc.assign(reinterpret_cast<char*>(data), size);
  std::free(data);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return icc;
}

// A stand-in ICC profile: the bytes travel as they are.
std::string DisplayP3Profile() {
  std::string icc(560, '\0');
  const char header[] = "appl\x02\x10\0\0mntrRGB XYZ ";
  std::memcpy(&icc[4], header, sizeof header - 1);
  std::memcpy(&icc[36], "acsp", 4);
  std::memcpy(&icc[300], "Display P3", 10);
  icc[3] = static_cast<char>(icc.size() & 0xff);
  icc[2] = static_cast<char>(icc.size() >> 8);
  return icc;
}

TEST(HeicToJpegTest, ConversionTurnsThePixelsAndKeepsDateAndProfile) {
  TempFolder dir;
  picture_test::HeicPhoto photo;
  photo.orientation = 6;  // turned a quarter clockwise to be shown
  photo.exif = picture_test::ExifTiff(6, "2023:07:14 10:20:30");
  photo.icc = DisplayP3Profile();
  ASSERT_TRUE(picture_test::WriteHeic(dir / "turned.heic", Halves(64, 32), photo));
  ASSERT_TRUE(pictures::ConvertHeicToJpeg(dir / "turned.heic", dir / "turned.jpg"));

  const std::string jpeg = picture_test::ReadBytes(dir / "turned.jpg");
  pictures::RgbImage decoded;
  ASSERT_TRUE(pictures::DecodeJpeg(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), 64,
                                   &decoded));
  // Upright now: what was the left edge is the top.
  EXPECT_EQ(decoded.width, 32);
  EXPECT_EQ(decoded.height, 64);
  EXPECT_TRUE(picture_test::Near(decoded, 16, 8, kRed));
  EXPECT_TRUE(picture_test::Near(decoded, 16, 56, kBlue));

  std::unique_ptr<ExifData, void (*)(ExifData*)> exif(
      exif_data_new_from_file((dir / "turned.jpg").c_str()), exif_data_unref);
  ASSERT_NE(exif.get(), nullptr);
  EXPECT_EQ(ExifText(exif.get(), EXIF_TAG_DATE_TIME_ORIGINAL), "2023:07:14 10:20:30");
  ExifEntry* orientation = exif_data_get_entry(exif.get(), EXIF_TAG_ORIENTATION);
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(exif_get_short(orientation->data, exif_data_get_byte_order(exif.get())), 1);
  EXPECT_EQ(IccOf(dir / "turned.jpg"), photo.icc);
}

// The colour planes go to the JPEG as decoded, in bands of whole 8 x 8
// blocks: sizes that are not whole blocks or bands, turned or mirrored, keep
// every pixel's colour up to the last row and column.
TEST(HeicToJpegTest, OddSizesComeOutAsShot) {
  const struct {
    const char* name;
    int width, height, orientation;
  } cases[] = {
      {"whole blocks", 64, 32, 1},    {"odd size", 45, 23, 1},
      {"odd size turned", 83, 45, 6}, {"odd size turned and mirrored", 61, 37, 5},
      {"thin strip", 21, 11, 1},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture_test::HeicPhoto photo;
    photo.orientation = c.orientation;
    photo.quality = 90;
    ASSERT_TRUE(picture_test::WriteHeic(dir / "photo.heic", Halves(c.width, c.height), photo));
    ASSERT_TRUE(pictures::ConvertHeicToJpeg(dir / "photo.heic", dir / "photo.jpg"));
    const std::string jpeg = picture_test::ReadBytes(dir / "photo.jpg");
    pictures::RgbImage decoded;
    ASSERT_TRUE(pictures::DecodeJpeg(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(),
                                     c.width, &decoded));
    // Orientations 5 and 6 stand the picture on its side: the stored left
    // half is the top.
    const bool across = c.orientation >= 5;
    ASSERT_EQ(decoded.width, across ? c.height : c.width);
    ASSERT_EQ(decoded.height, across ? c.width : c.height);
    int wrong = 0;
    for (int y = 0; y < decoded.height; ++y) {
      for (int x = 0; x < decoded.width; ++x) {
        const int stored_x = across ? y : x;
        // The colours blur into each other across the middle.
        if (std::abs(stored_x * 2 - c.width) < 6) continue;
        const Rgb& colour = stored_x < c.width / 2 ? kRed : kBlue;
        if (!picture_test::Near(decoded, x, y, colour, 12) && wrong++ == 0) {
          ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(HeicToJpegTest, PhotosWithoutMetadataAndBrokenFiles) {
  TempFolder dir;
  ASSERT_TRUE(picture_test::WriteHeic(dir / "plain.heic", Halves(40, 30), {}));
  ASSERT_TRUE(pictures::ConvertHeicToJpeg(dir / "plain.heic", dir / "plain.jpg"));
  EXPECT_EQ(IccOf(dir / "plain.jpg"), "");
  // A cut or foreign file gives no JPEG at all, not half of one.
  const std::string whole = picture_test::ReadBytes(dir / "plain.heic");
  picture_test::WriteBytes(dir / "cut.heic", whole.substr(0, whole.size() / 2));
  picture_test::WriteBytes(dir / "text.heic", "not a photo");
  for (const char* name : {"cut", "text"}) {
    EXPECT_FALSE(pictures::ConvertHeicToJpeg(dir / (std::string(name) + ".heic"),
                                             dir / (std::string(name) + ".jpg")))
        << name;
    EXPECT_FALSE(dir.Exists(std::string(name) + ".jpg")) << name;
  }
}

TEST(HeicToJpegTest, OrientationTagIsSetWhereThereIsOne) {
  const struct {
    std::string tiff;
    bool set;
  } cases[] = {
      {picture_test::ExifTiff(8, ""), true},
      {picture_test::ExifTiff(0, "2020:01:01 00:00:00"), false},  // no tag
      {picture_test::ExifTiff(6, "").substr(0, 14), false},       // cut in its entry
      {"MM\0\x2a\xff\xff\xff\xff", false},                        // directory beyond the end
      {"", false},
  };
  for (const auto& c : cases) {
    std::string tiff = c.tiff;
    EXPECT_EQ(pictures::SetExifOrientation(&tiff, 1), c.set);
    if (c.set) {
      EXPECT_EQ(tiff, picture_test::ExifTiff(1, ""));
    }
  }
}

// Clips the build made with ffmpeg; a machine without its encoders skips.
std::string Clip(const char* name) {
  const std::string path = std::string(GLIDEPATH_CLIP_FIXTURES) + "/" + name;
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

TEST(VideoThumbnailTest, ClipsWithTheirIndexAtEitherEnd) {
  const struct {
    const char* name;
    bool made;
    uint64_t duration_ms;
    int width, height;
  } cases[] = {
      {"hevc-index-at-end.mov", true, 2000, 100, 56},
      {"h264-index-at-start.mp4", true, 2000, 100, 56},
      {"hevc-portrait.mov", true, 1000, 56, 100},  // stored across, shown upright
      {"cut.mov", false, 0, 0, 0},
      {"not-a-clip.mov", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Clip(c.name);
    if (path.empty()) {
      GTEST_SKIP() << "no clip " << c.name << ": ffmpeg or its encoder was missing at build time";
    }
    auto bytes = std::make_shared<const std::string>(picture_test::ReadBytes(path));
    auto log = std::make_shared<picture_test::ReadLog>();
    pictures::FileReader file(picture_test::MemoryRead(bytes, log), bytes->size());
    pictures::RgbImage thumbnail;
    uint64_t duration = 0;
    const pictures::MakeOutcome made = pictures::MakeVideoThumbnail(file, &thumbnail, &duration);
    EXPECT_EQ(made == pictures::MakeOutcome::kMade, c.made);
    if (!c.made) continue;
    EXPECT_NEAR(static_cast<double>(duration), static_cast<double>(c.duration_ms), 100.0);
    EXPECT_EQ(thumbnail.width, c.width);
    EXPECT_EQ(thumbnail.height, c.height);
  }
}

// A clip of about 300 MB, its index after the pictures, costs its index and
// its first key frame: a small share of the file.
TEST(VideoThumbnailTest, ALargeClipIsReadInPartsOnly) {
  const std::string path = Clip("large-index-at-end.mov");
  if (path.empty()) GTEST_SKIP() << "no large clip: ffmpeg or its encoder was missing";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 300ll << 20);
  uint64_t fetched = 0;
  pictures::FileReader file(
      [&](uint64_t offset, uint32_t length, uint8_t* buffer, uint32_t* got) {
        fetched += length;
        return pictures::LocalFileRead(path)(offset, length, buffer, got);
      },
      static_cast<uint64_t>(st.st_size));
  pictures::RgbImage thumbnail;
  ASSERT_EQ(pictures::MakeVideoThumbnail(file, &thumbnail, nullptr), pictures::MakeOutcome::kMade);
  EXPECT_LT(fetched, static_cast<uint64_t>(st.st_size) / 20);
  EXPECT_LT(fetched, 4u << 20);
}

}  // namespace
