// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a property list in the binary form ("bplist00") as it is built,
// each distinct string and number once. libplist's own writer takes a
// minute over the answer of a full player; this takes a fraction of a second.
#ifndef GLIDEPATH_TOOLS_BINARY_PLIST_WRITER_H
#define GLIDEPATH_TOOLS_BINARY_PLIST_WRITER_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ipod_reader {

/// Objects are added children first; each call returns the new object's
/// reference for its container.
class BinaryPlistWriter {
 public:
  uint64_t String(const std::string& text);
  uint64_t Integer(uint64_t value);
  uint64_t Bool(bool value);
  uint64_t Array(const std::vector<uint64_t>& items);
  /// (key, value) references; keys made with String.
  uint64_t Dict(const std::vector<std::pair<uint64_t, uint64_t>>& entries);
  /// The whole list with `top` as its root; the writer is spent.
  std::string Finish(uint64_t top);

 private:
  uint64_t NewObject();
  void PutBig(uint64_t value, int bytes);
  void PutMarker(unsigned kind, uint64_t count);
  void PutInteger(uint64_t value);

  std::string out_ = "bplist00";
  std::vector<uint64_t> offsets_;
  std::unordered_map<std::string, uint64_t> strings_;
  std::unordered_map<uint64_t, uint64_t> integers_;
};

}  // namespace ipod_reader

#endif
