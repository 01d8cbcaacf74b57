// SPDX-License-Identifier: GPL-3.0-or-later
// Binary property lists as the device library parses them (ParsePlist with
// its shape check first). Inputs are kept binary: the magic is put in front
// of those that lack it.
#include <cstring>
#include <vector>

#include "plist_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char kMagic[] = "bplist00";
  if (size >= 8 && std::memcmp(data, kMagic, 8) == 0) {
    fuzz::ParseAndRead(data, size);
  } else {
    std::vector<uint8_t> bytes(kMagic, kMagic + 8);
    bytes.insert(bytes.end(), data, data + size);
    fuzz::ParseAndRead(bytes.data(), bytes.size());
  }
  return 0;
}
