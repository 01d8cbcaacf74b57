// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a device file by ranges, so that a thumbnail costs the bytes it
// needs rather than the whole photo.
#ifndef GLIDEPATH_CORE_PICTURES_FILE_READER_H
#define GLIDEPATH_CORE_PICTURES_FILE_READER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pictures {

/// Reads up to `length` bytes from `offset` of one file into `buffer`, fewer
/// only where the file ends, and says how many in `got`; false on failure.
/// The seam over the device library's ranged read.
using RangeRead =
    std::function<bool(uint64_t offset, uint32_t length, uint8_t* buffer, uint32_t* got)>;

/// True once the work in hand is to be abandoned (a new generation began).
using StopCheck = std::function<bool()>;

/// A ranged read of a file of this computer (a downloaded copy, a test
/// fixture); every call fails when the file cannot be opened.
RangeRead LocalFileRead(const std::string& path);

/// One file read through a RangeRead. Ranges asked for with Keep are fetched
/// once and served from memory afterwards; other reads are fetched as they
/// come. Fetches are at most kFetchChunk long and `stop` is asked before each.
class FileReader {
 public:
  static constexpr uint32_t kFetchChunk = 1u << 20;

  /// `size` is the size the device reported; a file that ends sooner fails.
  FileReader(RangeRead read, uint64_t size, StopCheck stop = {});

  uint64_t size() const { return size_; }
  bool stopped() const { return stopped_; }
  uint64_t bytes_fetched() const { return bytes_fetched_; }
  int fetches() const { return fetches_; }

  /// Fetches [offset, offset + length), cut at the end of the file, and keeps
  /// it; gives the kept bytes, or null on failure.
  const std::vector<uint8_t>* Keep(uint64_t offset, uint64_t length);
  /// Copies [offset, offset + length) into `out`, from a kept range that
  /// holds all of it or else fetched; false past the end or on failure.
  bool Read(uint64_t offset, uint64_t length, uint8_t* out);
  /// The whole file; false when it is larger than `limit`.
  bool ReadAll(uint64_t limit, std::vector<uint8_t>* out);

 private:
  bool Fetch(uint64_t offset, uint64_t length, uint8_t* out);

  struct Kept {
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };

  RangeRead read_;
  uint64_t size_;
  StopCheck stop_;
  std::deque<Kept> kept_;  // a deque: what Keep gave stays where it is
  uint64_t bytes_fetched_ = 0;
  int fetches_ = 0;
  bool stopped_ = false;
};

}  // namespace pictures

#endif
