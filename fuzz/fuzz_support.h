// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: the toolkit brought up without a display,
// per-user folders in a private temporary folder, a reader that takes typed
// values from the fuzzer's bytes, and a stop that libFuzzer and the replay
// both report as a failure.
#ifndef GLIDEPATH_FUZZ_FUZZ_SUPPORT_H
#define GLIDEPATH_FUZZ_FUZZ_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

/// Starts the toolkit's base once and points the per-user folders at a new
/// temporary folder, which is removed at exit. Returns that folder.
const std::string& StartToolkit();

/// A new empty temporary folder, removed at exit; in memory (/dev/shm) when
/// `in_memory` and the system has it.
std::string MakeTempFolder(bool in_memory = false);

/// Writes `size` bytes to `path`, replacing what was there.
void WriteBytes(const std::string& path, const uint8_t* data, size_t size);

/// Ends the run with a report when a property does not hold.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

/// Relative, "/" between names, none of them empty, "." or "..", no "\\"
/// or NUL: a path that stays inside the folder it is joined to.
bool IsNormalRelativePath(const std::string& path);

/// Typed values out of the input, front to back; once the bytes run out it
/// gives zeros and empty strings.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint64_t Bytes(unsigned count) {
    uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) value = value << 8 | Byte();
    return value;
  }
  /// A string of up to `limit` bytes, its length given by the first byte.
  std::string Text(size_t limit = 255) {
    size_t length = Byte() % (limit + 1);
    length = length < size_ - std::min(at_, size_) ? length : size_ - std::min(at_, size_);
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }
  /// Everything not read yet.
  std::string Rest() {
    std::string rest = at_ < size_
                           ? std::string(reinterpret_cast<const char*>(data_ + at_), size_ - at_)
                           : std::string();
    at_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz

#endif
