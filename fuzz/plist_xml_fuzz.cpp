// SPDX-License-Identifier: GPL-3.0-or-later
// XML property lists as the device library parses them (ParsePlist with its
// nesting check first); binary input belongs to the other target.
#include <cstring>

#include "plist_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 6 && std::memcmp(data, "bplist", 6) == 0) return 0;
  fuzz::ParseAndRead(data, size);
  return 0;
}
