// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "core/pictures/jpeg_eighth.h"

namespace pictures {

namespace {

// libjpeg's own error handling ends the process; ours jumps back to the
// call. The functions that set the jump point hold nothing that needs a
// destructor between the jump point and a jump.
struct ErrorJump {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// Warnings (a picture cut short, bad bytes in a scan) are not shown: a
// damaged picture still makes a thumbnail of what decodes.
void Quiet(j_common_ptr) {}

void UseErrorJump(jpeg_error_mgr* manager) {
  jpeg_std_error(manager);
  manager->error_exit = JumpOnError;
  manager->output_message = Quiet;
}

// A progressive JPEG is decoded scan by scan; one with thousands of tiny
// scans would take minutes, so past this many it counts as broken.
constexpr int kMaxScans = 100;
// Larger coefficient buffers (progressive pictures keep one for the whole
// picture) fail instead of growing without bound.
constexpr long kMaxDecoderMemory = 256l << 20;

void LimitScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    JumpOnError(info);
  }
}

// The numerator over 8 of the smallest factor that keeps `min_long_side`.
unsigned int ScaleNumerator(const jpeg_decompress_struct& info, int min_long_side) {
  const unsigned long long longer =
      info.image_width > info.image_height ? info.image_width : info.image_height;
  for (unsigned int numerator = 1; numerator < 8; ++numerator) {
    if ((longer * numerator + 7) / 8 >= static_cast<unsigned long long>(min_long_side)) {
      return numerator;
    }
  }
  return 8;
}

void CmykToRgb(const uint8_t* cmyk, int width, bool inverted, uint8_t* rgb) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    // Adobe's JPEGs store the inks inverted: 255 is no ink.
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<uint8_t>(ink * k / 255);
    }
  }
}

// Compressed bytes gathered in a string.
struct StringSink {
  jpeg_destination_mgr manager;
  std::string bytes;
  JOCTET buffer[16384];

  static StringSink* Of(j_compress_ptr info) { return reinterpret_cast<StringSink*>(info->dest); }
  static void Start(j_compress_ptr info) {
    StringSink* sink = Of(info);
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
  }
  static boolean Flush(j_compress_ptr info) {
    StringSink* sink = Of(info);
    sink->bytes.append(reinterpret_cast<const char*>(sink->buffer), sizeof sink->buffer);
    Start(info);
    return TRUE;
  }
  static void Finish(j_compress_ptr info) {
    StringSink* sink = Of(info);
    sink->bytes.append(reinterpret_cast<const char*>(sink->buffer),
                       sizeof sink->buffer - sink->manager.free_in_buffer);
  }
};

// Rows of RGB planes interleaved for libjpeg a band at a time.
class InterleavedBands {
 public:
  static constexpr int kRows = 16;

  explicit InterleavedBands(const RgbPlanes& planes)
      : planes_(planes), buffer_(size_t(planes.width) * 3 * kRows) {}

  // Fills rows `first` on (at most kRows) and points `rows` at them.
  int Band(int first, JSAMPROW* rows) {
    const int count = std::min(kRows, planes_.height - first);
    for (int i = 0; i < count; ++i) {
      uint8_t* out = buffer_.data() + size_t(i) * size_t(planes_.width) * 3;
      const size_t y = size_t(first + i);
      const uint8_t* r = planes_.plane[0] + y * planes_.stride[0];
      const uint8_t* g = planes_.plane[1] + y * planes_.stride[1];
      const uint8_t* b = planes_.plane[2] + y * planes_.stride[2];
      for (int x = 0; x < planes_.width; ++x, out += 3) {
        out[0] = r[x];
        out[1] = g[x];
        out[2] = b[x];
      }
      rows[i] = buffer_.data() + size_t(i) * size_t(planes_.width) * 3;
    }
    return count;
  }

 private:
  const RgbPlanes& planes_;
  std::vector<uint8_t> buffer_;
};

// A baseline JPEG of RGB rows, or of RGB planes when `bands` is given.
// Everything with a destructor is made before the jump point and not
// resized after it.
std::string Encode(const uint8_t* rgb, size_t stride, InterleavedBands* bands, int width,
                   int height, int quality, const JpegExtras& extras) {
  const std::string exif =
      extras.exif.empty() ? std::string() : std::string("Exif\0\0", 6) + extras.exif;
  jpeg_compress_struct info;
  ErrorJump error;
  StringSink sink;
  info.err = &error.manager;
  UseErrorJump(&error.manager);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return std::string();
  }
  jpeg_create_compress(&info);
  sink.manager.init_destination = StringSink::Start;
  sink.manager.empty_output_buffer = StringSink::Flush;
  sink.manager.term_destination = StringSink::Finish;
  info.dest = &sink.manager;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // An EXIF block's own APP1 takes the place of the JFIF header.
  info.write_JFIF_header = exif.empty() ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  if (!exif.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned>(exif.size()));
  }
  if (!extras.icc.empty()) {
    jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(extras.icc.data()),
                           static_cast<unsigned>(extras.icc.size()));
  }
  if (bands != nullptr) {
    JSAMPROW rows[InterleavedBands::kRows];
    while (info.next_scanline < info.image_height) {
      const int count = bands->Band(static_cast<int>(info.next_scanline), rows);
      if (jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count)) == 0) break;
    }
  } else {
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = const_cast<uint8_t*>(rgb + size_t(info.next_scanline) * stride);
      jpeg_write_scanlines(&info, &row, 1);
    }
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::move(sink.bytes);
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, int min_long_side, RgbImage* image) {
  jpeg_decompress_struct info;
  ErrorJump error;
  jpeg_progress_mgr progress;
  // Rows of a CMYK picture before conversion; malloc'ed so that a jump
  // leaves nothing to destroy.
  uint8_t* volatile cmyk_row = nullptr;
  info.err = &error.manager;
  UseErrorJump(&error.manager);
  if (setjmp(error.jump) != 0) {
    std::free(cmyk_row);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  progress.progress_monitor = LimitScans;
  info.progress = &progress;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (static_cast<uint64_t>(info.image_width) * info.image_height > kMaxJpegPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
  info.scale_num = ScaleNumerator(info, min_long_side);
  info.scale_denom = 8;
  // At a reduced size the smoother upsampling of colour makes no visible
  // difference and costs time.
  info.do_fancy_upsampling = FALSE;
  if (info.scale_num == 1 && !cmyk && !info.progressive_mode && !info.arith_code &&
      DecodeJpegEighth(data, size, image)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  *image = RgbImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  if (cmyk) cmyk_row = static_cast<uint8_t*>(std::malloc(size_t{info.output_width} * 4));
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW row = cmyk ? cmyk_row : image->row(y);
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    if (cmyk) CmykToRgb(cmyk_row, image->width, info.saw_Adobe_marker, image->row(y));
  }
  std::free(cmyk_row);
  cmyk_row = nullptr;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadJpegSize(const uint8_t* data, size_t size, int* width, int* height) {
  jpeg_decompress_struct info;
  ErrorJump error;
  info.err = &error.manager;
  UseErrorJump(&error.manager);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  *width = static_cast<int>(info.image_width);
  *height = static_cast<int>(info.image_height);
  jpeg_destroy_decompress(&info);
  return true;
}

std::string EncodeJpeg(const RgbImage& image, int quality) {
  if (image.empty()) return std::string();
  return EncodeJpegRows(image.pixels.data(), image.width, image.height,
                        static_cast<size_t>(image.width) * 3, quality, JpegExtras());
}

std::string EncodeJpegRows(const uint8_t* rows, int width, int height, size_t stride, int quality,
                           const JpegExtras& extras) {
  if (rows == nullptr || width <= 0 || height <= 0) return std::string();
  return Encode(rows, stride, nullptr, width, height, quality, extras);
}

std::string EncodeJpegPlanes(const RgbPlanes& planes, int quality, const JpegExtras& extras) {
  if (planes.width <= 0 || planes.height <= 0) return std::string();
  for (int c = 0; c < 3; ++c) {
    if (planes.plane[c] == nullptr || planes.stride[c] < static_cast<size_t>(planes.width)) {
      return std::string();
    }
  }
  InterleavedBands bands(planes);
  return Encode(nullptr, 0, &bands, planes.width, planes.height, quality, extras);
}

}  // namespace pictures
