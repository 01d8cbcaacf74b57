// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/heic_to_jpeg.h"

#include <libheif/heif.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/pictures/heif_handles.h"
#include "core/pictures/jpeg_codec.h"

namespace pictures {
namespace {

constexpr int kMaxSide = 16384;
// An APP1 segment holds at most 65533 bytes of content, "Exif\0\0" included.
constexpr size_t kMaxExifBytes = 65533 - 6;
constexpr uint16_t kOrientationTag = 0x0112;

uint16_t Read16(const std::string& data, size_t at, bool big) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + at;
  return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t Read32(const std::string& data, size_t at, bool big) {
  return big ? uint32_t(Read16(data, at, true)) << 16 | Read16(data, at + 2, true)
             : uint32_t(Read16(data, at + 2, false)) << 16 | Read16(data, at, false);
}

// The EXIF block of the photo as a TIFF structure: libheif gives it behind a
// four-byte offset to the TIFF header, some writers with "Exif\0\0" too.
std::string ReadExif(heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return {};
  const size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size < 4 + 8) return {};
  std::string block(size, '\0');
  if (heif_image_handle_get_metadata(handle, id, &block[0]).code != heif_error_Ok) return {};
  const uint32_t offset = Read32(block, 0, true);
  if (offset > size - 4 - 8) return {};
  std::string tiff = block.substr(4 + offset);
  if (tiff.compare(0, 6, std::string("Exif\0\0", 6)) == 0) tiff.erase(0, 6);
  if (tiff.size() < 8 || (tiff.compare(0, 2, "II") != 0 && tiff.compare(0, 2, "MM") != 0)) {
    return {};
  }
  return tiff;
}

std::string ReadProfile(heif_image_handle* handle) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
  const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
  if (size == 0) return {};
  std::string profile(size, '\0');
  if (heif_image_handle_get_raw_color_profile(handle, &profile[0]).code != heif_error_Ok) return {};
  return profile;
}

using Image = std::unique_ptr<heif_image, ImageFree>;

// The three colour planes of a decoded picture, when they hold 8 bits.
bool EightBitPlanes(heif_image* image, RgbPlanes* planes) {
  if (heif_image_get_colorspace(image) != heif_colorspace_RGB ||
      heif_image_get_chroma_format(image) != heif_chroma_444) {
    return false;
  }
  planes->width = heif_image_get_width(image, heif_channel_R);
  planes->height = heif_image_get_height(image, heif_channel_R);
  if (planes->width <= 0 || planes->height <= 0) return false;
  const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
  for (int c = 0; c < 3; ++c) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, channels[c], &stride);
    if (plane == nullptr || stride < planes->width ||
        heif_image_get_bits_per_pixel_range(image, channels[c]) != 8 ||
        heif_image_get_width(image, channels[c]) != planes->width ||
        heif_image_get_height(image, channels[c]) != planes->height) {
      return false;
    }
    planes->plane[c] = plane;
    planes->stride[c] = static_cast<size_t>(stride);
  }
  return true;
}

// Decodes the primary image with the file's transform applied (libheif
// turns and mirrors the pixels as the file says). libheif turns the
// decoded YCbCr into RGB planes before anything else, and asking for
// interleaved RGB (or for the YCbCr back) costs a second pass over the
// picture: the planes are taken as they are, and only a picture of more
// than 8 bits is asked for again as interleaved 8-bit RGB.
bool Decode(heif_image_handle* handle, Image* image, RgbPlanes* planes) {
  heif_image* decoded = nullptr;
  if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_444, nullptr).code !=
      heif_error_Ok) {
    return false;
  }
  image->reset(decoded);
  if (EightBitPlanes(decoded, planes)) return true;
  image->reset();
  *planes = RgbPlanes();
  decoded = nullptr;
  if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok) {
    return false;
  }
  image->reset(decoded);
  return true;
}

std::string Encode(heif_image* image, const RgbPlanes& planes, int quality,
                   const JpegExtras& extras) {
  if (planes.plane[0] != nullptr) return EncodeJpegPlanes(planes, quality, extras);
  const int width = heif_image_get_width(image, heif_channel_interleaved);
  const int height = heif_image_get_height(image, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  if (pixels == nullptr || stride <= 0) return std::string();
  return EncodeJpegRows(pixels, width, height, static_cast<size_t>(stride), quality, extras);
}

}  // namespace

bool SetExifOrientation(std::string* tiff, uint16_t orientation) {
  const std::string& data = *tiff;
  if (data.size() < 8) return false;
  const bool big = data[0] == 'M';
  if (!big && data[0] != 'I') return false;
  const uint32_t ifd = Read32(data, 4, big);
  if (ifd < 8 || ifd > data.size() - 2) return false;
  const uint16_t count = Read16(data, ifd, big);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
    if (entry + 12 > data.size()) return false;
    if (Read16(data, entry, big) != kOrientationTag) continue;
    // A SHORT, held in the entry itself.
    if (Read16(data, entry + 2, big) != 3) return false;
    char* value = &(*tiff)[entry + 8];
    value[0] = static_cast<char>(big ? orientation >> 8 : orientation & 0xff);
    value[1] = static_cast<char>(big ? orientation & 0xff : orientation >> 8);
    return true;
  }
  return false;
}

bool ConvertHeicToJpeg(const std::string& source, const std::string& destination,
                       const HeicConversion& conversion) {
  StartHeif();
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return false;
  heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
  heif_context_set_max_decoding_threads(context.get(), std::max(conversion.decoding_threads, 0));
  if (heif_context_read_from_file(context.get(), source.c_str(), nullptr).code != heif_error_Ok) {
    return false;
  }
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) {
    return false;
  }
  std::unique_ptr<heif_image_handle, HandleFree> handle(primary);
  JpegExtras extras{ReadExif(handle.get()), ReadProfile(handle.get())};
  SetExifOrientation(&extras.exif, 1);
  // A block too large for one segment is left out rather than cut.
  if (extras.exif.size() > kMaxExifBytes) extras.exif.clear();
  Image image;
  RgbPlanes planes;
  if (!Decode(handle.get(), &image, &planes)) return false;
  const std::string jpeg = Encode(image.get(), planes, conversion.quality, extras);
  image.reset();
  if (jpeg.empty()) return false;
  FILE* file = std::fopen(destination.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
  if (std::fclose(file) != 0 || !written) {
    unlink(destination.c_str());
    return false;
  }
  return true;
}

}  // namespace pictures
