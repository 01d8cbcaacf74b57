// SPDX-License-Identifier: GPL-3.0-or-later
#include "binary_plist_writer.h"

namespace ipod_reader {
namespace {

// libgpod hands out valid UTF-8; a sequence cut short still becomes U+FFFD.
std::vector<uint16_t> Utf16(const std::string& text) {
  std::vector<uint16_t> units;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // Stray continuation bytes are replaced one at a time, while a sequence running past the end
    // becomes a single U+FFFD and ends the loop.
    if (i + extra >= text.size() || (extra == 0 && lead >= 0x80)) {
      units.push_back(0xFFFD);
      i += extra == 0 ? 1 : text.size();
      continue;
    }
    // The mask keeps the lead byte's payload bits: 5, 4 or 3 of them for one, two or three
    // continuation bytes.
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k)
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += extra + 1;
    if (code >= 0x10000) {
      // Beyond the BMP a surrogate pair is needed: U+1F3B5 leaves 0xF3B5, giving 0xD83C and
      // 0xDFB5.
      code -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 | (code >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 | (code & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(code));
    }
  }
  return units;
}

}  // namespace

void BinaryPlistWriter::PutBig(uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out_.push_back(static_cast<char>(value >> (8 * i)));
}

// A marker with a count in its low nibble, or 0xF and the count after it.
void BinaryPlistWriter::PutMarker(unsigned kind, uint64_t count) {
  // 15 itself takes the long form, since a nibble of 0xF announces a separate count: a
  // 20-character ASCII string starts 5F 10 14.
  if (count < 15) {
    out_.push_back(static_cast<char>(kind << 4 | count));
    return;
  }
  out_.push_back(static_cast<char>(kind << 4 | 0xF));
  PutInteger(count);
}

void BinaryPlistWriter::PutInteger(uint64_t value) {
  // The low nibble holds the log2 of the byte width, so 300 is written as 11 01 2C.
  const int power = value <= 0xFF ? 0 : value <= 0xFFFF ? 1 : value <= 0xFFFFFFFFu ? 2 : 3;
  out_.push_back(static_cast<char>(0x10 | power));
  PutBig(value, 1 << power);
}

// Call this just before writing an object's marker: it records the current end of out_ as the
// object's start, and the returned index is what containers store as a reference.
uint64_t BinaryPlistWriter::NewObject() {
  offsets_.push_back(out_.size());
  return offsets_.size() - 1;
}

// Equal texts share one object, so repeated dictionary keys cost only a reference.
uint64_t BinaryPlistWriter::String(const std::string& text) {
  auto known = strings_.find(text);
  if (known != strings_.end()) return known->second;
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  const uint64_t index = NewObject();
  if (ascii) {
    PutMarker(0x5, text.size());
    out_ += text;
  } else {
    const std::vector<uint16_t> units = Utf16(text);
    // The count is in UTF-16 units, not bytes or characters.
    PutMarker(0x6, units.size());
    for (uint16_t unit : units) PutBig(unit, 2);
  }
  strings_.emplace(text, index);
  return index;
}

uint64_t BinaryPlistWriter::Integer(uint64_t value) {
  auto known = integers_.find(value);
  if (known != integers_.end()) return known->second;
  const uint64_t index = NewObject();
  PutInteger(value);
  integers_.emplace(value, index);
  return index;
}

uint64_t BinaryPlistWriter::Bool(bool value) {
  const uint64_t index = NewObject();
  out_.push_back(value ? '\x09' : '\x08');
  return index;
}

// Items must already be written, as only their 4-byte indices go here.
uint64_t BinaryPlistWriter::Array(const std::vector<uint64_t>& items) {
  const uint64_t index = NewObject();
  PutMarker(0xA, items.size());
  for (uint64_t ref : items) PutBig(ref, 4);
  return index;
}

uint64_t BinaryPlistWriter::Dict(const std::vector<std::pair<uint64_t, uint64_t>>& entries) {
  const uint64_t index = NewObject();
  PutMarker(0xD, entries.size());
  // All key references come first, then all values in the same order.
  for (const auto& entry : entries) PutBig(entry.first, 4);
  for (const auto& entry : entries) PutBig(entry.second, 4);
  return index;
}

// Call once, last: the buffer is moved out, while the offsets and lookup maps keep their old
// entries.
std::string BinaryPlistWriter::Finish(uint64_t top) {
  // The objects' offsets, then the trailer: 4-byte offsets and references.
  const uint64_t table = out_.size();
  for (uint64_t offset : offsets_) PutBig(offset, 4);
  out_.append(6, '\0');
  out_.push_back(4);
  out_.push_back(4);
  PutBig(offsets_.size(), 8);
  PutBig(top, 8);
  PutBig(table, 8);
  return std::move(out_);
}

}  // namespace ipod_reader
