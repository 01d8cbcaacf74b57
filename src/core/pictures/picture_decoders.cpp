// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/picture_decoders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <webp/decode.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/pictures/exif_reader.h"
#include "core/pictures/jpeg_codec.h"

namespace pictures {

namespace {

// Turns a whole picture held in memory into an RgbImage, with DecodePicture choosing the path by
// kind. PNG and TIFF have their declared size checked before wxImage loads them, and fail unless a
// handler is registered, which RegisterPictureHandlers sees to. GIF records are walked with giflib
// up to the first image, WebP is shrunk by libwebp as it decodes, and JPEG goes to DecodeJpeg. The
// decoders defined here assign the output only once decoding has succeeded, so a false return
// leaves the caller's image as it was.
uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The size a picture declares in its header, read before the toolkit
// allocates it.
bool DeclaredSize(PictureKind kind, const uint8_t* data, size_t size, uint64_t* pixels) {
  switch (kind) {
    // The type sits at byte 12, the width at 16 and the height at 20, so 24 bytes are enough. The
    // product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32.
    case PictureKind::kPng:
      // Signature, then the IHDR chunk: length, type, width, height.
      if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
      *pixels = uint64_t{Big32(data + 16)} * Big32(data + 20);
      return true;
    case PictureKind::kTiff: {
      int width = 0;
      int height = 0;
      if (!ReadTiffSize(data, size, &width, &height)) return false;
      *pixels = uint64_t(width) * height;
      return true;
    }
    // A kind without a size reader here fails, and DecodeWithToolkit then refuses it.
    default:
      return false;
  }
}

bool DecodeWithToolkit(PictureKind kind, const uint8_t* data, size_t size, RgbImage* image) {
  uint64_t pixels = 0;
  // The limit must be tested before LoadFile, which allocates the full picture: 8000 x 6000 is
  // 48,000,000 pixels and passes, 10000 x 6000 is refused unread.
  if (!DeclaredSize(kind, data, size, &pixels) || pixels == 0 || pixels > kMaxFullSizePixels) {
    return false;
  }
  const wxBitmapType type = kind == PictureKind::kPng ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_TIFF;
  if (wxImage::FindHandler(type) == nullptr) return false;
  // A damaged file is a placeholder, not a message box: the toolkit's
  // complaints stay unlogged (for this thread only).
  wxLogNull quiet;
  wxMemoryInputStream stream(data, size);
  wxImage decoded;
  if (!decoded.LoadFile(stream, type) || !decoded.IsOk()) return false;
  // A mask only names one colour as transparent. InitAlpha turns it into an alpha channel, so the
  // single test for alpha below covers both forms; GetAlpha must therefore be called after it.
  if (decoded.HasMask() && !decoded.HasAlpha()) decoded.InitAlpha();
  const int width = decoded.GetWidth();
  const int height = decoded.GetHeight();
  const uint8_t* rgb = decoded.GetData();
  const uint8_t* alpha = decoded.GetAlpha();
  *image = alpha == nullptr ? FromRgbRows(rgb, width, height, size_t(width) * 3)
                            : FromRgbAndAlpha(rgb, alpha, width, height);
  return true;
}

// giflib reads from the bytes in memory through this.
struct GifInput {
  // The bytes are borrowed from the caller. `at` counts those already read and never passes
  // `size`, so `size - at` cannot wrap.
  const uint8_t* data;
  size_t size;
  size_t at;

  // Hands over what is left when giflib asks for more: with 10 bytes, `at` at 8 and a request for
  // 5, it copies 2 and returns 2. A negative length becomes 0 before the conversion to size_t,
  // which would make it huge.
  static int Read(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<GifInput*>(gif->UserData);
    const size_t count =
        std::min(static_cast<size_t>(std::max(length, 0)), input->size - input->at);
    std::memcpy(out, input->data + input->at, count);
    input->at += count;
    return static_cast<int>(count);
  }
};

// Lets unique_ptr close the giflib handle on every return path; the error code from closing is
// dropped.
struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The first frame on its logical screen, transparent parts white. giflib,
// not the toolkit: the toolkit's GIF decoder crashes on some damaged files.
bool DecodeGif(const uint8_t* data, size_t size, RgbImage* image) {
  GifInput input{data, size, 0};
  int error = 0;
  // giflib keeps the pointer to `input` for its reads, so `input` is declared before the handle
  // and outlives it.
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&input, GifInput::Read, &error));
  if (!gif) return false;
  // Carried from a graphics control extension to the image after it. The starting value is
  // negative, so no colour index equals it.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) return false;  // no picture in it
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return false;
      GraphicsControlBlock control;
      // block[0] is the length of the data that starts at block + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        transparent = control.TransparentColor;
      }
      // The remaining sub-blocks must be read up to the null that ends them, or the next record
      // would be looked for in the middle of this extension.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return false;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    // The frame's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    const int width = gif->SWidth > 0 ? gif->SWidth : frame.Width;
    const int height = gif->SHeight > 0 ? gif->SHeight : frame.Height;
    // Screen and frame are limited separately, since a frame may be larger than the screen it is
    // drawn on and sizes the line buffer.
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 || width <= 0 || height <= 0 ||
        uint64_t(width) * height > kMaxFullSizePixels ||
        uint64_t(frame.Width) * frame.Height > kMaxFullSizePixels) {
      return false;
    }
    RgbImage canvas(width, height);
    // Whatever the frame does not paint keeps this white: the area around it, transparent pixels
    // and indexes beyond the colour table.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 255);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced rows come in four passes.
    static constexpr int kPassStart[] = {0, 4, 2, 1};
    static constexpr int kPassStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    // For 10 interlaced rows the passes deliver 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
    // 9.
    for (int pass = 0; pass < passes; ++pass) {
      const int step = frame.Interlace ? kPassStep[pass] : 1;
      for (int row = frame.Interlace ? kPassStart[pass] : 0; row < frame.Height; row += step) {
        // Rows come in sequence from the compressed data, so one that falls outside the canvas is
        // still read before it is skipped.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
        const int y = frame.Top + row;
        if (y < 0 || y >= height) continue;
        for (int column = 0; column < frame.Width; ++column) {
          const int x = frame.Left + column;
          const int index = line[static_cast<size_t>(column)];
          if (x < 0 || x >= width || index == transparent || index >= colours->ColorCount) {
            continue;
          }
          const GifColorType& colour = colours->Colors[index];
          uint8_t* pixel = canvas.row(y) + static_cast<size_t>(x) * 3;
          pixel[0] = colour.Red;
          pixel[1] = colour.Green;
          pixel[2] = colour.Blue;
        }
      }
    }
    *image = std::move(canvas);
    return true;
  }
}

bool DecodeWebp(const uint8_t* data, size_t size, int min_long_side, RgbImage* image) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return false;
  const int width = config.input.width;
  const int height = config.input.height;
  // Only ever shrinks: a picture 300 pixels long keeps its size when 400 are asked for.
  if (std::max(width, height) > min_long_side) {
    // libwebp shrinks while decoding, as libjpeg does.
    const Size scaled = FitSize(width, height, min_long_side);
    config.options.use_scaling = 1;
    config.options.scaled_width = scaled.width;
    config.options.scaled_height = scaled.height;
  }
  // Decides both the layout libwebp writes, 4 bytes a pixel or 3, and the function that reads it
  // below; the two must agree.
  const bool alpha = config.input.has_alpha != 0;
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  if (WebPDecode(data, size, &config) != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return false;
  }
  // The pixels belong to config.output, so they are converted before the buffer is freed.
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  *image = alpha ? FromRgbaRows(rgba.rgba, config.output.width, config.output.height, rgba.stride)
                 : FromRgbRows(rgba.rgba, config.output.width, config.output.height, rgba.stride);
  WebPFreeDecBuffer(&config.output);
  return true;
}

}  // namespace

// `min_long_side` reaches only JPEG and WebP; GIF, PNG and TIFF come out whole, bounded by
// kMaxFullSizePixels instead.
bool DecodePicture(PictureKind kind, const uint8_t* data, size_t size, int min_long_side,
                   RgbImage* image) {
  switch (kind) {
    case PictureKind::kJpeg:
      return DecodeJpeg(data, size, min_long_side, image);
    case PictureKind::kWebp:
      return DecodeWebp(data, size, min_long_side, image);
    case PictureKind::kGif:
      return DecodeGif(data, size, image);
    case PictureKind::kPng:
    case PictureKind::kTiff:
      return DecodeWithToolkit(kind, data, size, image);
    default:
      return false;
  }
}

// Looking for each handler first makes a repeated call add nothing. wxImage takes ownership of the
// handlers it is given.
void RegisterPictureHandlers() {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_TIFF) == nullptr) wxImage::AddHandler(new wxTIFFHandler);
}

}  // namespace pictures
