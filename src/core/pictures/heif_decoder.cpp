// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/heif_decoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/pictures/heif_handles.h"
#include "core/pictures/picture_decoders.h"

namespace pictures {

namespace {

// The first read: it holds the file-type and meta boxes of the files phones
// write (a few kilobytes), all libheif needs to know which item to decode.
// A longer meta box is read whole in a second.
constexpr uint64_t kHeadBytes = 16 * 1024;
constexpr int kMaxTopLevelBoxes = 1024;
// A description box larger than this is no picture's.
constexpr uint64_t kMaxKeptBox = 16 << 20;

uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint64_t Big64(const uint8_t* p) { return uint64_t{Big32(p)} << 32 | Big32(p + 4); }

struct Span {
  uint64_t begin;
  uint64_t end;
};

// Walks the top-level boxes: keeps those that describe, and gives the
// payloads of those that only hold data (media data, free space).
bool ScanBoxes(FileReader& file, std::vector<Span>* data_payloads) {
  const uint64_t head = std::min(file.size(), kHeadBytes);
  if (file.Keep(0, head) == nullptr) return false;
  uint64_t offset = 0;
  for (int count = 0; offset < file.size(); ++count) {
    const uint64_t left = file.size() - offset;
    if (count == kMaxTopLevelBoxes || left < 8) return false;
    uint8_t header[16];
    if (!file.Read(offset, std::min<uint64_t>(left, sizeof header), header)) return false;
    uint64_t size = Big32(header);
    uint64_t header_size = 8;
    if (size == 1) {
      if (left < 16) return false;
      size = Big64(header + 8);
      header_size = 16;
    } else if (size == 0) {
      size = left;  // the box runs to the end of the file
    }
    if (size < header_size || size > left) return false;
    const bool data_only = std::memcmp(header + 4, "mdat", 4) == 0 ||
                           std::memcmp(header + 4, "free", 4) == 0 ||
                           std::memcmp(header + 4, "skip", 4) == 0;
    if (data_only) {
      data_payloads->push_back({offset + header_size, offset + size});
    } else if (offset + size > head) {
      if (size > kMaxKeptBox || file.Keep(offset, size) == nullptr) return false;
    }
    offset += size;
  }
  return true;
}

// libheif's view of the file. While `blank_payloads` is set, the payloads of
// data boxes read as zeros without a fetch: libheif 1.15 reads every item's
// data while it opens a file, though it reads the item again when it
// decodes it.
class HeifSource {
 public:
  HeifSource(FileReader& file, std::vector<Span> payloads)
      : file_(file), payloads_(std::move(payloads)) {}

  bool blank_payloads = false;

  static const heif_reader* Reader() {
    static const heif_reader reader = {
        1,
        [](void* self) { return static_cast<HeifSource*>(self)->position_; },
        [](void* data, size_t size, void* self) {
          return static_cast<HeifSource*>(self)->Read(static_cast<uint8_t*>(data), size) ? 0 : -1;
        },
        [](int64_t position, void* self) {
          auto* source = static_cast<HeifSource*>(self);
          if (position < 0 || static_cast<uint64_t>(position) > source->file_.size()) return -1;
          source->position_ = position;
          return 0;
        },
        [](int64_t size, void* self) {
          return size >= 0 &&
                         static_cast<uint64_t>(size) <= static_cast<HeifSource*>(self)->file_.size()
                     ? heif_reader_grow_status_size_reached
                     : heif_reader_grow_status_size_beyond_eof;
        },
    };
    return &reader;
  }

 private:
  bool Read(uint8_t* out, size_t size) {
    const uint64_t begin = static_cast<uint64_t>(position_);
    if (size > file_.size() - begin) return false;
    const uint64_t end = begin + size;
    uint64_t at = begin;
    while (at < end) {
      uint64_t until = end;
      bool blank = false;
      for (const Span& span : payloads_) {
        if (!blank_payloads) break;
        if (span.begin <= at && at < span.end) {
          blank = true;
          until = std::min(until, span.end);
        } else if (span.begin > at) {
          until = std::min(until, span.begin);
        }
      }
      if (blank) {
        std::fill(out + (at - begin), out + (until - begin), 0);
      } else if (!file_.Read(at, until - at, out + (at - begin))) {
        return false;
      }
      at = until;
    }
    position_ = static_cast<int64_t>(end);
    return true;
  }

  FileReader& file_;
  std::vector<Span> payloads_;
  int64_t position_ = 0;
};

using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

// The smallest thumbnail that is large enough, if any.
Handle ChooseThumbnail(heif_image_handle* primary, int min_long_side) {
  const int count = heif_image_handle_get_number_of_thumbnails(primary);
  std::vector<heif_item_id> ids(static_cast<size_t>(std::max(count, 0)));
  heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
  Handle best;
  int best_side = 0;
  for (heif_item_id id : ids) {
    heif_image_handle* candidate = nullptr;
    if (heif_image_handle_get_thumbnail(primary, id, &candidate).code != heif_error_Ok) continue;
    Handle thumbnail(candidate);
    const int side =
        std::max(heif_image_handle_get_width(candidate), heif_image_handle_get_height(candidate));
    if (side >= min_long_side && (!best || side < best_side)) {
      best = std::move(thumbnail);
      best_side = side;
    }
  }
  return best;
}

bool Decode(FileReader& file, const std::vector<Span>& payloads, bool blank_payloads,
            int min_long_side, RgbImage* image) {
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return false;
  heif_context_set_maximum_image_size_limit(context.get(), 16384);
  HeifSource source(file, payloads);
  source.blank_payloads = blank_payloads;
  if (heif_context_read_from_reader(context.get(), HeifSource::Reader(), &source, nullptr).code !=
      heif_error_Ok) {
    return false;
  }
  source.blank_payloads = false;
  heif_image_handle* primary_handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primary_handle).code != heif_error_Ok) {
    return false;
  }
  Handle primary(primary_handle);
  Handle chosen = ChooseThumbnail(primary.get(), min_long_side);
  if (!chosen) {
    const uint64_t pixels = uint64_t(heif_image_handle_get_width(primary.get())) *
                            uint64_t(heif_image_handle_get_height(primary.get()));
    if (pixels > kMaxFullSizePixels) return false;
    chosen = std::move(primary);
  }
  const bool alpha = heif_image_handle_has_alpha_channel(chosen.get()) != 0;
  heif_image* decoded_image = nullptr;
  if (heif_decode_image(chosen.get(), &decoded_image, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok) {
    return false;
  }
  std::unique_ptr<heif_image, ImageFree> decoded(decoded_image);
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
  if (plane == nullptr || width <= 0 || height <= 0) return false;
  *image = alpha ? FromRgbaRows(plane, width, height, static_cast<size_t>(stride))
                 : FromRgbRows(plane, width, height, static_cast<size_t>(stride));
  return true;
}

}  // namespace

bool DecodeHeif(FileReader& file, int min_long_side, RgbImage* image) {
  StartHeif();
  std::vector<Span> payloads;
  if (ScanBoxes(file, &payloads) && Decode(file, payloads, true, min_long_side, image)) {
    return true;
  }
  // A layout the scan does not know, or a libheif that decodes from what it
  // read while opening (the blanks would not decode): read the file as it is.
  return !file.stopped() && Decode(file, payloads, false, min_long_side, image);
}

}  // namespace pictures
