// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a binary property list ("bplist00") in place, object by object,
// without building a tree: the reader program's answer for a full player
// holds some 700,000 objects, which libplist takes seconds to build. Every
// offset, count and reference is checked against the data, which comes
// from outside.
#ifndef GLIDEPATH_DEVICE_BINARY_PLIST_H
#define GLIDEPATH_DEVICE_BINARY_PLIST_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace glidepath {

class BinaryPlist {
 public:
  enum Kind { kOther, kBool, kInteger, kString, kArray, kDict };

  /// Takes the data; false when it is not a binary property list whose
  /// trailer and offset table fit it.
  bool Parse(std::string data);

  uint64_t top() const { return top_; }
  Kind KindOf(uint64_t object) const;
  /// False (and 0 or "") for an object of another kind.
  bool Integer(uint64_t object, uint64_t* value) const;
  bool Bool(uint64_t object) const;
  std::string String(uint64_t object) const;
  /// The number of items of an array, or of entries of a dictionary; 0 for
  /// anything else.
  uint64_t Count(uint64_t object) const;
  /// Item `i` of an array; a dictionary's key `i` and value `i`. Out of
  /// range or another kind: an object that is none (KindOf gives kOther).
  uint64_t Item(uint64_t array, uint64_t i) const;
  uint64_t Key(uint64_t dict, uint64_t i) const;
  uint64_t Value(uint64_t dict, uint64_t i) const;
  /// The value under `key` of a dictionary, or an object that is none.
  uint64_t Find(uint64_t dict, const char* key) const;

  /// No object has this reference.
  static constexpr uint64_t kNone = ~uint64_t{0};

 private:
  struct Header {
    unsigned kind = 0;  // the marker's high nibble
    unsigned low = 0;
    uint64_t count = 0;
    size_t body = 0;  // where the content begins
  };
  bool ReadHeader(uint64_t object, Header* header) const;
  bool ReadUnsigned(size_t at, size_t bytes, uint64_t* value) const;
  uint64_t Ref(const Header& header, uint64_t index) const;
  bool AsciiEquals(uint64_t object, const char* text) const;

  std::string data_;
  uint64_t objects_ = 0;
  uint64_t top_ = kNone;
  size_t table_ = 0;  // where the offset table begins; objects lie before it
  size_t offset_size_ = 0;
  size_t ref_size_ = 0;
};

}  // namespace glidepath

#endif
