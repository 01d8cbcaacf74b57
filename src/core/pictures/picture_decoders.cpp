#include "core/pictures/picture_decoders.h"

#include <algorithm>
#include <cstring>

#include <webp/decode.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/pictures/exif_reader.h"
#include "core/pictures/jpeg_codec.h"

namespace pictures {

namespace {

uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The size a picture declares in its header, read before the toolkit
// allocates it.
bool DeclaredSize(PictureKind kind, const uint8_t* data, size_t size, uint64_t* pixels) {
  switch (kind) {
    case PictureKind::kPng:
      // Signature, then the IHDR chunk: length, type, width, height.
      if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
      *pixels = uint64_t{Big32(data + 16)} * Big32(data + 20);
      return true;
    case PictureKind::kGif:
      // The logical screen; no frame may be larger.
      if (size < 10) return false;
      *pixels = uint64_t(data[6] | data[7] << 8) * (data[8] | data[9] << 8);
      return true;
    case PictureKind::kTiff: {
      int width = 0;
      int height = 0;
      if (!ReadTiffSize(data, size, &width, &height)) return false;
      *pixels = uint64_t(width) * height;
      return true;
    }
    default:
      return false;
  }
}

bool DecodeWithToolkit(PictureKind kind, const uint8_t* data, size_t size, RgbImage* image) {
  uint64_t pixels = 0;
  if (!DeclaredSize(kind, data, size, &pixels) || pixels == 0 || pixels > kMaxFullSizePixels) {
    return false;
  }
  const wxBitmapType type = kind == PictureKind::kPng   ? wxBITMAP_TYPE_PNG
                            : kind == PictureKind::kGif ? wxBITMAP_TYPE_GIF
                                                        : wxBITMAP_TYPE_TIFF;
  if (wxImage::FindHandler(type) == nullptr) return false;
  // A damaged file is a placeholder, not a message box: the toolkit's
  // complaints stay unlogged (for this thread only).
  wxLogNull quiet;
  wxMemoryInputStream stream(data, size);
  wxImage decoded;
  if (!decoded.LoadFile(stream, type) || !decoded.IsOk()) return false;
  if (decoded.HasMask() && !decoded.HasAlpha()) decoded.InitAlpha();
  const int width = decoded.GetWidth();
  const int height = decoded.GetHeight();
  const uint8_t* rgb = decoded.GetData();
  const uint8_t* alpha = decoded.GetAlpha();
  *image = alpha == nullptr ? FromRgbRows(rgb, width, height, size_t(width) * 3)
                            : FromRgbAndAlpha(rgb, alpha, width, height);
  return true;
}

bool DecodeWebp(const uint8_t* data, size_t size, int min_long_side, RgbImage* image) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return false;
  const int width = config.input.width;
  const int height = config.input.height;
  if (std::max(width, height) > min_long_side) {
    // libwebp shrinks while decoding, as libjpeg does.
    const Size scaled = FitSize(width, height, min_long_side);
    config.options.use_scaling = 1;
    config.options.scaled_width = scaled.width;
    config.options.scaled_height = scaled.height;
  }
  const bool alpha = config.input.has_alpha != 0;
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  if (WebPDecode(data, size, &config) != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return false;
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  *image = alpha ? FromRgbaRows(rgba.rgba, config.output.width, config.output.height, rgba.stride)
                 : FromRgbRows(rgba.rgba, config.output.width, config.output.height, rgba.stride);
  WebPFreeDecBuffer(&config.output);
  return true;
}

}  // namespace

bool DecodePicture(PictureKind kind, const uint8_t* data, size_t size, int min_long_side,
                   RgbImage* image) {
  switch (kind) {
    case PictureKind::kJpeg:
      return DecodeJpeg(data, size, min_long_side, image);
    case PictureKind::kWebp:
      return DecodeWebp(data, size, min_long_side, image);
    case PictureKind::kPng:
    case PictureKind::kGif:
    case PictureKind::kTiff:
      return DecodeWithToolkit(kind, data, size, image);
    default:
      return false;
  }
}

void RegisterPictureHandlers() {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr) wxImage::AddHandler(new wxGIFHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_TIFF) == nullptr) wxImage::AddHandler(new wxTIFFHandler);
}

}  // namespace pictures
