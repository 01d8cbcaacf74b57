// SPDX-License-Identifier: GPL-3.0-or-later
#include "binary_plist.h"

#include <cstring>

namespace glidepath {
namespace {

// Parse keeps the raw bytes and checks the trailer, and the accessors then decode single objects
// on demand. ReadHeader turns an object's index into an offset, reads its marker and count, and
// checks that the content they describe ends before the offset table. A failed lookup gives kNone,
// which ReadHeader refuses in turn, so lookups can be chained without a test after each. Nothing
// decoded is cached. Until Parse succeeds objects_ is 0, and every lookup fails.
constexpr size_t kTrailer = 32;
constexpr size_t kMagic = 8;

// Surrogates must be replaced by the caller, since they would be encoded here like any other
// three-byte code. As an example, 0xE9 becomes the two bytes C3 A9.
void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

// Big-endian: the bytes 01 02 give 258. The size is subtracted only once `at` is known to lie
// within the data, so a huge `at` cannot wrap round the test. On failure `value` is left
// untouched.
bool BinaryPlist::ReadUnsigned(size_t at, size_t bytes, uint64_t* value) const {
  if (bytes == 0 || bytes > 8 || at > data_.size() || data_.size() - at < bytes) return false;
  uint64_t result = 0;
  for (size_t i = 0; i < bytes; ++i)
    result = result << 8 | static_cast<unsigned char>(data_[at + i]);
  *value = result;
  return true;
}

bool BinaryPlist::Parse(std::string data) {
  data_ = std::move(data);
  // Reset before the first check, so that a failed Parse after a successful one leaves no old
  // table in force.
  objects_ = 0;
  top_ = kNone;
  if (data_.size() < kMagic + kTrailer || data_.compare(0, kMagic, "bplist00") != 0) return false;
  const size_t trailer = data_.size() - kTrailer;
  offset_size_ = static_cast<unsigned char>(data_[trailer + 6]);
  ref_size_ = static_cast<unsigned char>(data_[trailer + 7]);
  uint64_t objects = 0, top = 0, table = 0;
  if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8 ||
      !ReadUnsigned(trailer + 8, 8, &objects) || !ReadUnsigned(trailer + 16, 8, &top) ||
      !ReadUnsigned(trailer + 24, 8, &table)) {
    return false;
  }
  // The room is divided by the entry size because multiplying an outside count could overflow: 100
  // bytes of table with 2-byte offsets allow at most 50 objects.
  if (table < kMagic || table > trailer || objects == 0 || top >= objects ||
      objects > (trailer - table) / offset_size_) {
    return false;
  }
  objects_ = objects;
  top_ = top;
  table_ = static_cast<size_t>(table);
  return true;
}

bool BinaryPlist::ReadHeader(uint64_t object, Header* header) const {
  if (object >= objects_) return false;
  uint64_t offset = 0;
  if (!ReadUnsigned(table_ + static_cast<size_t>(object) * offset_size_, offset_size_, &offset) ||
      offset < kMagic || offset >= table_) {
    return false;
  }
  size_t at = static_cast<size_t>(offset);
  const unsigned char marker = static_cast<unsigned char>(data_[at++]);
  header->kind = marker >> 4;
  header->low = marker & 0xF;
  header->count = header->low;
  // Strings, arrays and dictionaries give a long count as an integer object.
  const bool counted = header->kind == 0x5 || header->kind == 0x6 || header->kind == 0xA ||
                       header->kind == 0xD || header->kind == 0x4;
  // A low nibble of 0xF says that the count follows: 5F 10 14 is a string whose count takes one
  // byte and is 20.
  if (counted && header->low == 0xF) {
    if (at >= table_) return false;
    const unsigned char size_marker = static_cast<unsigned char>(data_[at++]);
    // The size is a power of two, at most 2^3 = 8 bytes, which is the widest number ReadUnsigned
    // takes.
    if ((size_marker >> 4) != 0x1 || (size_marker & 0xF) > 3) return false;
    const size_t bytes = size_t{1} << (size_marker & 0xF);
    if (at + bytes > table_ || !ReadUnsigned(at, bytes, &header->count)) return false;
    at += bytes;
  }
  header->body = at;
  // The content must lie before the offset table.
  uint64_t length = 0;
  switch (header->kind) {
    case 0x1:
      if (header->low > 3) return false;
      length = uint64_t{1} << header->low;
      break;
    case 0x5:
      length = header->count;
      break;
    case 0x6:
      // The count may be any 64-bit number, so it is held against the room left before it is
      // doubled; the product can then not wrap. Arrays and dictionaries below do the same.
      if (header->count > (table_ - at) / 2) return false;
      length = header->count * 2;
      break;
    case 0xA:
      if (header->count > (table_ - at) / ref_size_) return false;
      length = header->count * ref_size_;
      break;
    case 0xD:
      if (header->count > (table_ - at) / (2 * ref_size_)) return false;
      length = header->count * 2 * ref_size_;
      break;
    // No accessor reads the body of the remaining kinds, so their length stays 0 and is not
    // checked.
    default:
      break;
  }
  return length <= table_ - at;
}

BinaryPlist::Kind BinaryPlist::KindOf(uint64_t object) const {
  Header header;
  if (!ReadHeader(object, &header)) return kOther;
  switch (header.kind) {
    case 0x0:
      // Low nibble 8 is false and 9 is true; other objects of this kind, such as null, are no
      // booleans.
      return header.low == 0x8 || header.low == 0x9 ? kBool : kOther;
    case 0x1:
      return kInteger;
    case 0x5:
    case 0x6:
      return kString;
    case 0xA:
      return kArray;
    case 0xD:
      return kDict;
    default:
      return kOther;
  }
}

// An eight-byte integer comes back as its raw bits, so a negative one shows as a very large
// number.
bool BinaryPlist::Integer(uint64_t object, uint64_t* value) const {
  *value = 0;
  Header header;
  return ReadHeader(object, &header) && header.kind == 0x1 &&
         ReadUnsigned(header.body, size_t{1} << header.low, value);
}

// False also stands for a bad reference or another kind; KindOf tells these apart.
bool BinaryPlist::Bool(uint64_t object) const {
  Header header;
  return ReadHeader(object, &header) && header.kind == 0x0 && header.low == 0x9;
}

// Kind 5 is copied byte for byte, kind 6 is turned from big-endian UTF-16 into UTF-8. For kind 6
// the count is in 16-bit units, not in characters.
std::string BinaryPlist::String(uint64_t object) const {
  Header header;
  std::string text;
  if (!ReadHeader(object, &header)) return text;
  if (header.kind == 0x5) return data_.substr(header.body, static_cast<size_t>(header.count));
  if (header.kind != 0x6) return text;
  text.reserve(static_cast<size_t>(header.count));
  const unsigned char* units = reinterpret_cast<const unsigned char*>(data_.data()) + header.body;
  for (uint64_t i = 0; i < header.count; ++i) {
    uint32_t code = uint32_t{units[2 * i]} << 8 | units[2 * i + 1];
    // A high surrogate joins with the unit after it, if there is one: D83D DE00 gives 0x1F600. The
    // extra step of `i` keeps the low half from being read again.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < header.count) {
      const uint32_t low = uint32_t{units[2 * i + 2]} << 8 | units[2 * i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A lone surrogate has no UTF-8 form.
    if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
    AppendUtf8(code, &text);
  }
  return text;
}

uint64_t BinaryPlist::Count(uint64_t object) const {
  Header header;
  if (!ReadHeader(object, &header) || (header.kind != 0xA && header.kind != 0xD)) return 0;
  return header.count;
}

// The index is not held against the count here; callers do that first. A reference beyond the
// object table becomes kNone.
uint64_t BinaryPlist::Ref(const Header& header, uint64_t index) const {
  uint64_t ref = kNone;
  if (!ReadUnsigned(header.body + static_cast<size_t>(index) * ref_size_, ref_size_, &ref))
    return kNone;
  return ref < objects_ ? ref : kNone;
}

uint64_t BinaryPlist::Item(uint64_t array, uint64_t i) const {
  Header header;
  if (!ReadHeader(array, &header) || header.kind != 0xA || i >= header.count) return kNone;
  return Ref(header, i);
}

uint64_t BinaryPlist::Key(uint64_t dict, uint64_t i) const {
  Header header;
  if (!ReadHeader(dict, &header) || header.kind != 0xD || i >= header.count) return kNone;
  return Ref(header, i);
}

uint64_t BinaryPlist::Value(uint64_t dict, uint64_t i) const {
  Header header;
  if (!ReadHeader(dict, &header) || header.kind != 0xD || i >= header.count) return kNone;
  // All key references come first, then all values: in a dictionary of 3 entries, value 1 is
  // reference 4.
  return Ref(header, header.count + i);
}

// Compares in place without building a string. A key stored as UTF-16 does not match, even if its
// text is the same.
bool BinaryPlist::AsciiEquals(uint64_t object, const char* text) const {
  Header header;
  const size_t length = strlen(text);
  return ReadHeader(object, &header) && header.kind == 0x5 && header.count == length &&
         data_.compare(header.body, length, text) == 0;
}

// A linear scan in which the first of several equal keys wins.
uint64_t BinaryPlist::Find(uint64_t dict, const char* key) const {
  Header header;
  if (!ReadHeader(dict, &header) || header.kind != 0xD) return kNone;
  for (uint64_t i = 0; i < header.count; ++i) {
    if (AsciiEquals(Ref(header, i), key)) return Ref(header, header.count + i);
  }
  return kNone;
}

}  // namespace glidepath
