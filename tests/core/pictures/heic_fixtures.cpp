// SPDX-License-Identifier: GPL-3.0-or-later
#include "heic_fixtures.h"

#include <libheif/heif.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace picture_test {
namespace {

// Makes HEIC files and EXIF blocks for the picture tests. ExifTiff lays out a little-endian TIFF
// block byte by byte through Put16, Put32 and Entry; its result can go into HeicPhoto's exif,
// which WriteHeic attaches to the image that libheif encodes. Offsets in the block are worked out
// before anything is written, so the order of writing must match them.
void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xff));
  out->push_back(static_cast<char>(value >> 8));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xffff));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// Writes the 12 bytes of one directory entry. The value is either the data itself or, where that
// needs more than four bytes, its offset from the start of the block.
void Entry(std::string* out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  Put16(out, tag);
  Put16(out, type);
  Put32(out, count);
  Put32(out, value);
}

}  // namespace

std::string ExifTiff(int orientation, const std::string& date_taken) {
  // Header, the first directory, the EXIF directory, then the date's text.
  const uint16_t first_entries = static_cast<uint16_t>((orientation != 0) + !date_taken.empty());
  const uint32_t first = 8;
  // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte link to the next. With
  // orientation and date this gives 8 + 2 + 24 + 4 = 38, and the text then starts at 38 + 18 = 56.
  const uint32_t exif_ifd = first + 2 + first_entries * 12 + 4;
  const uint32_t text = exif_ifd + 2 + 12 + 4;
  std::string out = "II";
  Put16(&out, 42);
  Put32(&out, first);
  Put16(&out, first_entries);
  // An orientation of 0 leaves the entry out. The 16-bit value fills the first half of the value
  // field and the zero after it the rest.
  if (orientation != 0) {
    Put16(&out, 0x0112);
    Put16(&out, 3);
    Put32(&out, 1);
    Put16(&out, static_cast<uint16_t>(orientation));
    Put16(&out, 0);
  }
  if (!date_taken.empty()) Entry(&out, 0x8769, 4, 1, exif_ifd);
  Put32(&out, 0);
  if (!date_taken.empty()) {
    Put16(&out, 1);
    // The count includes the closing zero byte: 19 characters of date give 20.
    Entry(&out, 0x9003, 2, static_cast<uint32_t>(date_taken.size() + 1), text);
    Put32(&out, 0);
    out += date_taken;
    out.push_back('\0');
  }
  return out;
}

bool WriteHeic(const std::string& path, const pictures::RgbImage& image, const HeicPhoto& photo) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                 heif_context_free);
  heif_image* raw = nullptr;
  if (heif_image_create(image.width, image.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                        &raw)
          .code != heif_error_Ok) {
    return false;
  }
  std::unique_ptr<heif_image, void (*)(const heif_image*)> picture(raw, heif_image_release);
  heif_image_add_plane(raw, heif_channel_interleaved, image.width, image.height, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  for (int y = 0; y < image.height; ++y) {
    // Copied row by row because libheif may pad its rows, so stride can be larger than width * 3.
    std::memcpy(plane + static_cast<size_t>(y) * stride, image.row(y),
                static_cast<size_t>(image.width) * 3);
  }
  if (!photo.icc.empty()) {
    heif_image_set_raw_color_profile(raw, "prof", photo.icc.data(), photo.icc.size());
  }
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code !=
      heif_error_Ok) {
    return false;
  }
  heif_encoder_set_lossy_quality(encoder, photo.quality);
  // The fixtures are about what a file holds, not how well it is packed.
  heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
  heif_encoding_options* options = heif_encoding_options_alloc();
  // The number is passed on as it is, so it must be a valid heif_orientation.
  options->image_orientation = static_cast<heif_orientation>(photo.orientation);
  heif_image_handle* handle = nullptr;
  const bool encoded =
      heif_context_encode_image(context.get(), raw, encoder, options, &handle).code ==
      heif_error_Ok;
  // Released before the result is looked at, so a failed encoding frees them too.
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  if (!encoded) return false;
  // A failure is kept here rather than returned at once, so that the handle is still released.
  bool ok = true;
  if (!photo.exif.empty()) {
    ok = heif_context_add_exif_metadata(context.get(), handle, photo.exif.data(),
                                        static_cast<int>(photo.exif.size()))
             .code == heif_error_Ok;
  }
  heif_image_handle_release(handle);
  // libheif does not say when the file could not be written.
  return ok && heif_context_write_to_file(context.get(), path.c_str()).code == heif_error_Ok &&
         access(path.c_str(), R_OK) == 0;
}

}  // namespace picture_test
