// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/exif_reader.h"

#include <cstring>

namespace pictures {

namespace {

constexpr uint16_t kTagWidth = 0x0100;
constexpr uint16_t kTagHeight = 0x0101;
constexpr uint16_t kTagCompression = 0x0103;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagThumbnailOffset = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;
constexpr uint16_t kCompressionJpeg = 6;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A TIFF structure (an EXIF block is one) of `size` bytes, of which the first
// `available` are at hand.
class TiffView {
 public:
  TiffView(const uint8_t* data, size_t available, size_t size)
      : data_(data), available_(available < size ? available : size), size_(size) {}

  size_t size() const { return size_; }

  /// Reads the byte order and the offset of the first directory.
  bool Open(uint32_t* first_directory) {
    if (available_ < 8) return false;
    if (std::memcmp(data_, "II", 2) == 0) {
      big_endian_ = false;
    } else if (std::memcmp(data_, "MM", 2) == 0) {
      big_endian_ = true;
    } else {
      return false;
    }
    uint16_t magic = 0;
    return Read16(2, &magic) && magic == 42 && Read32(4, first_directory);
  }

  // One directory entry's value: a single SHORT or LONG.
  struct Entry {
    uint16_t tag;
    uint32_t value;
    bool number;  // the entry holds one SHORT or LONG
  };

  /// Calls `visit` for each entry of the directory at `offset` and gives the
  /// offset of the next directory (0 when none); false when the entries run
  /// past the bytes at hand.
  template <typename Visit>
  bool Walk(uint32_t offset, Visit visit, uint32_t* next) {
    uint16_t count = 0;
    if (!Read16(offset, &count)) return false;
    const uint64_t entries = offset + 2ull;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = entries + 12ull * i;
      uint16_t tag = 0;
      uint16_t type = 0;
      uint32_t count_of_values = 0;
      if (!Read16(at, &tag) || !Read16(at + 2, &type) || !Read32(at + 4, &count_of_values)) {
        return false;
      }
      Entry entry{tag, 0, false};
      if (count_of_values == 1 && type == kTypeShort) {
        uint16_t value = 0;
        entry.number = Read16(at + 8, &value);
        entry.value = value;
      } else if (count_of_values == 1 && type == kTypeLong) {
        entry.number = Read32(at + 8, &entry.value);
      }
      visit(entry);
    }
    // A directory whose link to the next one is cut off is the last.
    if (!Read32(entries + 12ull * count, next)) *next = 0;
    return true;
  }

 private:
  bool Read16(uint64_t at, uint16_t* value) const {
    if (at + 2 > available_) return false;
    const uint8_t* p = data_ + at;
    *value = big_endian_ ? static_cast<uint16_t>(p[0] << 8 | p[1])
                         : static_cast<uint16_t>(p[1] << 8 | p[0]);
    return true;
  }
  bool Read32(uint64_t at, uint32_t* value) const {
    if (at + 4 > available_) return false;
    const uint8_t* p = data_ + at;
    *value = big_endian_
                 ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                 : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    return true;
  }

  const uint8_t* data_;
  size_t available_;
  size_t size_;
  bool big_endian_ = false;
};

// Orientation from IFD0 and the thumbnail from IFD1 of an EXIF block that
// starts at `file_offset` in the file.
void ReadExif(TiffView tiff, uint64_t file_offset, JpegHead* head) {
  uint32_t first = 0;
  if (!tiff.Open(&first)) return;
  uint32_t second = 0;
  const bool walked = tiff.Walk(
      first,
      [head](const TiffView::Entry& entry) {
        if (entry.tag == kTagOrientation && entry.number && entry.value >= 1 && entry.value <= 8) {
          head->orientation = static_cast<int>(entry.value);
        }
      },
      &second);
  // A second directory that is the first again would only repeat it.
  if (!walked || second == 0 || second == first) return;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t compression = kCompressionJpeg;
  tiff.Walk(
      second,
      [&](const TiffView::Entry& entry) {
        if (!entry.number) return;
        if (entry.tag == kTagThumbnailOffset) offset = entry.value;
        if (entry.tag == kTagThumbnailLength) length = entry.value;
        if (entry.tag == kTagCompression) compression = entry.value;
      },
      &second);
  if (compression != kCompressionJpeg || offset == 0 || length == 0) return;
  if (static_cast<uint64_t>(offset) + length > tiff.size()) return;
  head->thumbnail_offset = file_offset + offset;
  head->thumbnail_length = length;
}

bool IsFrameHeader(uint8_t marker) {
  // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

JpegHead ReadJpegHead(const uint8_t* data, size_t size) {
  JpegHead head;
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return head;
  head.is_jpeg = true;
  bool seen_exif = false;
  size_t pos = 2;
  while (pos + 4 <= size) {
    if (data[pos] != 0xFF) break;  // not a marker: the file is damaged here
    const uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) break;  // end of picture, start of scan
    const size_t length = Big16(data + pos);
    if (length < 2) break;
    const size_t body = pos + 2;
    const size_t body_size = length - 2;
    if (marker == 0xE1 && !seen_exif && body_size >= 6 && body + 6 <= size &&
        std::memcmp(data + body, "Exif\0\0", 6) == 0) {
      seen_exif = true;
      ReadExif(TiffView(data + body + 6, size - body - 6, body_size - 6), body + 6, &head);
    } else if (IsFrameHeader(marker)) {
      if (body + 5 <= size && body_size >= 5) {
        head.height = Big16(data + body + 1);
        head.width = Big16(data + body + 3);
      }
      break;
    }
    pos += length;
  }
  return head;
}

bool ReadTiffSize(const uint8_t* data, size_t size, int* width, int* height) {
  TiffView tiff(data, size, size);
  uint32_t first = 0;
  if (!tiff.Open(&first)) return false;
  uint32_t found_width = 0;
  uint32_t found_height = 0;
  uint32_t next = 0;
  tiff.Walk(
      first,
      [&](const TiffView::Entry& entry) {
        if (entry.number && entry.tag == kTagWidth) found_width = entry.value;
        if (entry.number && entry.tag == kTagHeight) found_height = entry.value;
      },
      &next);
  if (found_width == 0 || found_height == 0 || found_width > INT32_MAX ||
      found_height > INT32_MAX) {
    return false;
  }
  *width = static_cast<int>(found_width);
  *height = static_cast<int>(found_height);
  return true;
}

}  // namespace pictures
