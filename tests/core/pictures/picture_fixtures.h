// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for the thumbnail tests and benchmarks, made in memory: banded
// pictures whose sides can be told apart after turning, JPEGs with an EXIF
// block of our own writing, the other formats through their encoders, and
// ranged reads over bytes in memory that count what they serve.
#ifndef GLIDEPATH_TESTS_CORE_PICTURES_PICTURE_FIXTURES_H
#define GLIDEPATH_TESTS_CORE_PICTURES_PICTURE_FIXTURES_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/pictures/file_reader.h"
#include "core/pictures/rgb_image.h"

namespace picture_test {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kBlue{30, 30, 220};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kGreen{30, 200, 30};

pictures::RgbImage Solid(int width, int height, Rgb colour);

/// Grey, with a red band along the top rows and a blue band down the left
/// columns (red where they meet), a fifth of the picture wide each. Where
/// the bands end up tells how a picture was turned. `noise` adds up to that
/// much to each byte, so that the picture compresses as a photo does.
pictures::RgbImage Banded(int width, int height, int noise = 0, uint32_t seed = 1);

/// Smooth colour waves with fine grain, which JPEG compresses about as much
/// as a photo: 4032 x 3024 at quality 92 gives about 3.3 MB.
pictures::RgbImage PhotoLike(int width, int height, uint32_t seed = 1);

/// The colour at (x, y) is within `tolerance` of `expected` in each channel.
bool Near(const pictures::RgbImage& image, int x, int y, Rgb expected, int tolerance = 40);

/// Which side of a picture carries a band of a colour: the middle of each
/// edge is looked at.
enum class Side { kTop, kRight, kBottom, kLeft, kNone };
Side SideOf(const pictures::RgbImage& image, Rgb colour);

/// Where the file's first row (red in Banded) and first column (blue) show
/// once a picture of each EXIF orientation is upright, by the definition of
/// the orientations.
struct OrientationCase {
  int orientation;
  Side first_row;
  Side first_column;
};
extern const OrientationCase kOrientations[8];

std::string Jpeg(const pictures::RgbImage& image, int quality = 90);

/// How EncodeJpegWith writes: sampling of the luma plane against the
/// chroma planes, restart markers every so many MCUs, optimised Huffman
/// tables, progressive scans, greyscale.
struct JpegOptions {
  int quality = 90;
  int luma_h = 2;
  int luma_v = 2;
  int restart_interval = 0;
  bool optimize = false;
  bool progressive = false;
  bool grey = false;
};
std::string EncodeJpegWith(const pictures::RgbImage& image, const JpegOptions& options);

/// libjpeg-turbo's own decode at one eighth of the size, without smoothing
/// the colour planes.
pictures::RgbImage LibjpegEighth(const std::string& jpeg);

/// An EXIF block for WithExif. Orientation 0 writes no orientation entry; an
/// empty thumbnail writes no second directory.
struct Exif {
  int orientation = 0;
  std::string thumbnail;
  bool big_endian = false;
  uint16_t thumbnail_compression = 6;  // 6: JPEG
  /// Moves the thumbnail's offset by this much (to point it elsewhere).
  int64_t thumbnail_offset_shift = 0;
  /// Bytes of other segments (APP2) put before the EXIF block.
  size_t padding_before = 0;
};

/// The JPEG with an APP1 EXIF block right after its start marker.
std::string WithExif(const std::string& jpeg, const Exif& exif);

std::string Png(const pictures::RgbImage& image, bool half_transparent = false);
std::string Gif(const pictures::RgbImage& image);
std::string Tiff(const pictures::RgbImage& image);
std::string Webp(const pictures::RgbImage& image, bool half_transparent = false);

/// What a ranged read over bytes in memory did.
struct ReadLog {
  uint64_t bytes = 0;
  int calls = 0;
  /// Calls after this many fail.
  int fail_after = -1;
};

/// A ranged read over `bytes`, shared and counted in `log`.
pictures::RangeRead MemoryRead(std::shared_ptr<const std::string> bytes,
                               std::shared_ptr<ReadLog> log);

/// The file at a path as bytes; empty when unreadable.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

/// Copies a QuickTime file with a 'free' box of `pad` bytes (a hole on disk)
/// before its 'moov' box: a clip as large as a long one, whose sample
/// offsets stay right.
bool PadBeforeIndex(const std::string& from, const std::string& to, uint64_t pad);

}  // namespace picture_test

#endif
