// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <jpeglib.h>
#include <webp/encode.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/mstream.h>
#include <wx/palette.h>
#include <wx/quantize.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/pictures/jpeg_codec.h"
#include "core/pictures/picture_decoders.h"

namespace picture_test {

using pictures::RgbImage;

namespace {

// Neither coordinate is checked, so callers keep x and y inside the image.
void Put(RgbImage* image, int x, int y, Rgb colour) {
  uint8_t* pixel = image->row(y) + x * 3;
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
}

// Bytes of a TIFF structure in either byte order.
class TiffWriter {
 public:
  explicit TiffWriter(bool big_endian) : big_endian_(big_endian) {}

  // Public because WithExif writes the byte order mark straight into it and later appends the raw
  // thumbnail.
  std::string bytes;

  // 42 becomes 00 2A in big-endian order and 2A 00 in little-endian.
  void U16(uint16_t value) {
    if (big_endian_) {
      bytes += static_cast<char>(value >> 8);
      bytes += static_cast<char>(value);
    } else {
      bytes += static_cast<char>(value);
      bytes += static_cast<char>(value >> 8);
    }
  }
  // Orders the two halves here and leaves the bytes within each half to U16, so all four bytes
  // follow the chosen order.
  void U32(uint32_t value) {
    if (big_endian_) {
      U16(static_cast<uint16_t>(value >> 16));
      U16(static_cast<uint16_t>(value));
    } else {
      U16(static_cast<uint16_t>(value));
      U16(static_cast<uint16_t>(value >> 16));
    }
  }
  // One 12-byte directory entry of type 3 (SHORT), count 1. The value field is four bytes wide and
  // a short sits at its start in either byte order, so the two zero bytes come after it.
  void Short(uint16_t tag, uint16_t value) {
    U16(tag);
    U16(3);
    U32(1);
    U16(value);
    U16(0);
  }
  // The same 12-byte entry with type 4 (LONG), whose value fills the field and needs no filler.
  void Long(uint16_t tag, uint32_t value) {
    U16(tag);
    U16(4);
    U32(1);
    U32(value);
  }

 private:
  bool big_endian_;
};

// The JPEG length field counts its own two bytes but not the marker, and is big-endian whatever
// order the TIFF inside uses. It has 16 bits, so a body can hold at most 65533 bytes.
std::string Segment(uint8_t marker, const std::string& body) {
  const size_t length = body.size() + 2;
  std::string segment = {'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                         static_cast<char>(length & 0xFF)};
  return segment + body;
}

// Returns an empty string when the toolkit cannot write the format. The GIF handler is added only
// if absent, so repeated calls do not pile up handlers.
std::string SavedWithToolkit(wxImage image, wxBitmapType type) {
  pictures::RegisterPictureHandlers();
  if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr) wxImage::AddHandler(new wxGIFHandler);
  wxMemoryOutputStream stream;
  if (!image.SaveFile(stream, type)) return std::string();
  std::string bytes(stream.GetLength(), '\0');
  stream.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

wxImage ToolkitImage(const RgbImage& image, bool half_transparent) {
  wxImage result(image.width, image.height);
  std::copy(image.pixels.begin(), image.pixels.end(), result.GetData());
  if (half_transparent) {
    result.InitAlpha();
    // The right half fully transparent.
    for (int y = 0; y < image.height; ++y) {
      // The middle column counts as right: at width 5, columns 2 to 4 become transparent. Webp
      // splits the picture at the same column.
      for (int x = image.width / 2; x < image.width; ++x) result.SetAlpha(x, y, 0);
    }
  }
  return result;
}

}  // namespace

RgbImage Solid(int width, int height, Rgb colour) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Put(&image, x, y, colour);
  }
  return image;
}

// Red fills the top fifth across the full width, blue the left fifth below it, grey the rest. At
// 100 x 50 that is rows 0 to 9 red, then columns 0 to 19 blue. Two differently coloured edges let
// SideOf tell all eight orientations apart. `noise` must not be negative, as the jitter range
// would be reversed.
RgbImage Banded(int width, int height, int noise, uint32_t seed) {
  RgbImage image(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb colour = y < height / 5 ? kRed : x < width / 5 ? kBlue : kGrey;
      if (noise > 0) {
        auto shake = [&](uint8_t value) {
          return static_cast<uint8_t>(std::clamp(value + jitter(random), 0, 255));
        };
        colour = {shake(colour.r), shake(colour.g), shake(colour.b)};
      }
      Put(&image, x, y, colour);
    }
  }
  return image;
}

// Smooth waves plus fine grain, repeatable for the same size and seed. The waves stay between 15
// and 218 and the grain adds at most 11 either way, so values run from 4 to 229 and no channel is
// flattened at 0 or 255.
RgbImage PhotoLike(int width, int height, uint32_t seed) {
  RgbImage image(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(-11, 11);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.row(y);
    const double fy = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width;
      const double wave[3] = {
          128 + 60 * std::sin(fx * 9 + fy * 4) + 30 * std::sin(fx * 41 * fy),
          110 + 70 * std::cos(fy * 7 - fx * 3) + 25 * std::sin(fy * 53),
          100 + 50 * std::sin((fx + fy) * 13) + 30 * std::cos(fx * 67),
      };
      for (int c = 0; c < 3; ++c) {
        row[x * 3 + c] =
            static_cast<uint8_t>(std::clamp(static_cast<int>(wave[c]) + grain(random), 0, 255));
      }
    }
  }
  return image;
}

// A point outside the image is a mismatch, not an error, so SideOf can probe tiny images. The
// tolerance is inclusive and applies to each channel separately.
bool Near(const RgbImage& image, int x, int y, Rgb expected, int tolerance) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const uint8_t* pixel = image.row(y) + x * 3;
  return std::abs(pixel[0] - expected.r) <= tolerance &&
         std::abs(pixel[1] - expected.g) <= tolerance &&
         std::abs(pixel[2] - expected.b) <= tolerance;
}

// Probes the middle of each edge, two pixels in, which avoids the corner where the bands of Banded
// meet. The first match wins, so a picture all in one colour reports the top.
Side SideOf(const RgbImage& image, Rgb colour) {
  const int w = image.width;
  const int h = image.height;
  if (Near(image, w / 2, 2, colour)) return Side::kTop;
  if (Near(image, w - 3, h / 2, colour)) return Side::kRight;
  if (Near(image, w / 2, h - 3, colour)) return Side::kBottom;
  if (Near(image, 2, h / 2, colour)) return Side::kLeft;
  return Side::kNone;
}

// Entry n - 1 holds EXIF orientation n and where the top and left edges of the stored picture end
// up. Orientation 6 is a quarter turn clockwise: the top goes to the right and the left to the
// top.
const OrientationCase kOrientations[8] = {
    {1, Side::kTop, Side::kLeft},     {2, Side::kTop, Side::kRight},
    {3, Side::kBottom, Side::kRight}, {4, Side::kBottom, Side::kLeft},
    {5, Side::kLeft, Side::kTop},     {6, Side::kRight, Side::kTop},
    {7, Side::kRight, Side::kBottom}, {8, Side::kLeft, Side::kBottom},
};

std::string Jpeg(const RgbImage& image, int quality) {
  return pictures::EncodeJpeg(image, quality);
}

std::string EncodeJpegWith(const RgbImage& image, const JpegOptions& options) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and leaves it to the caller, hence the
  // free after the copy.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the input colour space set above and resets the other parameters, so every option is
  // applied after it.
  jpeg_set_defaults(&info);
  // Rewrites the component table, sampling factors included, so it must come before those are set.
  if (options.grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_set_quality(&info, options.quality, TRUE);
  // Only the first component changes; the colour planes stay at 1 x 1. Factors 2 and 1 therefore
  // give 4:2:2, 1 and 2 give 4:4:0, and 2 and 2 give 4:2:0.
  info.comp_info[0].h_samp_factor = options.luma_h;
  info.comp_info[0].v_samp_factor = options.luma_v;
  info.restart_interval = static_cast<unsigned int>(options.restart_interval);
  info.optimize_coding = options.optimize ? TRUE : FALSE;
  // Builds its scan script from the components, so the colour space has to be final by now.
  if (options.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(image.row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the last data and sets the final buffer and size; neither may be read earlier.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

RgbImage LibjpegEighth(const std::string& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&info, TRUE);
  // Reading the header resets the scale and starting the decoder fixes it, so it is set between
  // the two. Sizes round up: 333 x 257 gives 42 x 33.
  info.scale_num = 1;
  info.scale_denom = 8;
  // Greyscale files are expanded to three bytes a pixel as well, which the rows of RgbImage
  // require.
  info.out_color_space = JCS_EXT_RGB;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  RgbImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.row(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// Puts the EXIF segment right after the two-byte start marker, behind any padding. Offsets inside
// the block count from its byte order mark, not from the start of the file.
std::string WithExif(const std::string& jpeg, const Exif& exif) {
  TiffWriter tiff(exif.big_endian);
  tiff.bytes = exif.big_endian ? "MM" : "II";
  tiff.U16(42);
  tiff.U32(8);
  const bool has_thumbnail = !exif.thumbnail.empty();
  const uint16_t first_entries = exif.orientation != 0 ? 1 : 0;
  // Where the second directory would start: header, entry count, entries, then the link to the
  // next directory. That is 26 with an orientation and 14 without.
  const uint32_t second = 8 + 2 + 12 * first_entries + 4;
  tiff.U16(first_entries);
  if (exif.orientation != 0) tiff.Short(0x0112, static_cast<uint16_t>(exif.orientation));
  // A zero link ends the chain of directories.
  tiff.U32(has_thumbnail ? second : 0);
  if (has_thumbnail) {
    // The thumbnail follows its directory of three entries: 26 + 2 + 36 + 4 = 68 when an
    // orientation is present.
    const uint32_t thumbnail = second + 2 + 12 * 3 + 4;
    tiff.U16(3);
    tiff.Short(0x0103, exif.thumbnail_compression);
    // The shift changes only the offset written, not where the bytes lie, so a test can make the
    // entry point elsewhere.
    tiff.Long(0x0201, static_cast<uint32_t>(thumbnail + exif.thumbnail_offset_shift));
    tiff.Long(0x0202, static_cast<uint32_t>(exif.thumbnail.size()));
    tiff.U32(0);
    tiff.bytes += exif.thumbnail;
  }
  std::string padding;
  for (size_t left = exif.padding_before; left > 0;) {
    // Split because a segment's length has 16 bits: 130000 bytes become parts of 60000, 60000 and
    // 10000, each with four more bytes of marker and length.
    const size_t part = std::min<size_t>(left, 60000);
    padding += Segment(0xE2, std::string(part, 'p'));
    left -= part;
  }
  // The explicit length 6 keeps the two zero bytes that a plain string literal would lose.
  return jpeg.substr(0, 2) + padding + Segment(0xE1, std::string("Exif\0\0", 6) + tiff.bytes) +
         jpeg.substr(2);
}

std::string Png(const RgbImage& image, bool half_transparent) {
  return SavedWithToolkit(ToolkitImage(image, half_transparent), wxBITMAP_TYPE_PNG);
}

std::string Gif(const RgbImage& image) {
  // The toolkit writes a GIF only from an image with a palette.
  wxImage quantized;
  wxPalette* palette = nullptr;
  if (!wxQuantize::Quantize(ToolkitImage(image, false), quantized, &palette, 256, nullptr,
                            wxQUANTIZE_FILL_DESTINATION_IMAGE)) {
    return std::string();
  }
  // Quantize hands the palette over to the caller, so it is owned here and freed on return.
  std::unique_ptr<wxPalette> owned(palette);
  if (owned) quantized.SetPalette(*owned);
  return SavedWithToolkit(quantized, wxBITMAP_TYPE_GIF);
}

std::string Tiff(const RgbImage& image) {
  return SavedWithToolkit(ToolkitImage(image, false), wxBITMAP_TYPE_TIFF);
}

std::string Webp(const RgbImage& image, bool half_transparent) {
  uint8_t* output = nullptr;
  size_t size = 0;
  if (half_transparent) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* pixel = image.row(y) + x * 3;
        rgba.insert(rgba.end(), pixel, pixel + 3);
        rgba.push_back(x < image.width / 2 ? 255 : 0);
      }
    }
    size = WebPEncodeLosslessRGBA(rgba.data(), image.width, image.height, image.width * 4, &output);
  } else {
    size =
        WebPEncodeRGB(image.pixels.data(), image.width, image.height, image.width * 3, 90, &output);
  }
  std::string bytes(reinterpret_cast<const char*>(output), size);
  WebPFree(output);
  return bytes;
}

// The reader shares ownership of the bytes and the log, so it may outlive the caller's pointers
// while the test still reads the counts.
pictures::RangeRead MemoryRead(std::shared_ptr<const std::string> bytes,
                               std::shared_ptr<ReadLog> log) {
  return [bytes, log](uint64_t offset, uint32_t length, uint8_t* buffer, uint32_t* got) {
    // With fail_after at 2, two calls are served and later ones fail without being counted; a
    // negative value never fails.
    if (log->fail_after >= 0 && log->calls >= log->fail_after) return false;
    ++log->calls;
    *got = 0;
    // An offset exactly at the end succeeds with zero bytes; only one beyond it fails. Near the
    // end the read is short: 20 bytes asked at 90 of 100 give 10.
    if (offset > bytes->size()) return false;
    *got = static_cast<uint32_t>(std::min<uint64_t>(length, bytes->size() - offset));
    std::copy_n(bytes->data() + offset, *got, buffer);
    log->bytes += *got;
    return true;
  };
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the file can be read back at once.
  std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

uint32_t BoxSize(const std::string& bytes, size_t at) {
  // Each byte goes through uint8_t first, or values from 0x80 up would be sign-extended and spill
  // into the higher bits.
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

}  // namespace

// Copies the clip with a `free` box of `pad` bytes, its header included, in front of the top-level
// `moov`. What stands before `moov` keeps its offset, so the index still finds pictures stored
// there.
bool PadBeforeIndex(const std::string& from, const std::string& to, uint64_t pad) {
  const std::string bytes = picture_test::ReadBytes(from);
  size_t at = 0;
  while (at + 8 <= bytes.size() && bytes.compare(at + 4, 4, "moov") != 0) {
    const uint32_t size = BoxSize(bytes, at);
    // A size below 8 cannot cover the box's own header, and zero would keep the loop in place for
    // ever.
    if (size < 8) return false;
    at += size;
  }
  // Also catches a last box that claims to run past the end. The target is opened only after these
  // checks, so a refused clip leaves it untouched.
  if (at + 8 > bytes.size() || pad > 0xffffffffu) return false;
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::string header(8, '\0');
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>(pad >> (24 - 8 * i));
  header.replace(4, 4, "free");
  // The seek skips the box's content without writing it; it reads back as zeros and need not take
  // up disk space.
  bool ok =
      write(fd, bytes.data(), at) == static_cast<ssize_t>(at) && write(fd, header.data(), 8) == 8 &&
      lseek(fd, static_cast<off_t>(pad - 8), SEEK_CUR) >= 0 &&
      write(fd, bytes.data() + at, bytes.size() - at) == static_cast<ssize_t>(bytes.size() - at);
  // Closing comes first in the condition so that the descriptor is released even after a failed
  // write.
  return close(fd) == 0 && ok;
}

}  // namespace picture_test
