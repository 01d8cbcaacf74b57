// SPDX-License-Identifier: GPL-3.0-or-later
// A parsed property list read as the device library reads the ones it gets
// from a device: typed values by key, arrays of dictionaries, paths checked.
#ifndef GLIDEPATH_FUZZ_PLIST_WALK_H
#define GLIDEPATH_FUZZ_PLIST_WALK_H

#include <string>

#include "fuzz_support.h"
#include "path_rules.h"
#include "plist_values.h"

namespace fuzz {

inline void ReadLikeTheLibrary(plist_t node) {
  for (const char* key : {"Path", "Name", "Artist", "Genre", "ProductVersion", "DeviceName"}) {
    std::string text = glidepath::DictString(node, key);
    std::string path = glidepath::NormalizeDevicePath(text);
    Check(path.empty() || IsNormalRelativePath(path), "device path normalised to " + path);
  }
  bool found = false;
  glidepath::DictUint(node, "TotalDataCapacity", &found);
  plist_t books = glidepath::DictItem(node, "Books");
  if (books != nullptr && plist_get_node_type(books) == PLIST_ARRAY) {
    for (uint32_t i = 0; i < plist_array_get_size(books); ++i) {
      ReadLikeTheLibrary(plist_array_get_item(books, i));
    }
  }
}

inline void ParseAndRead(const uint8_t* data, size_t size) {
  glidepath::PlistHandle root(
      glidepath::ParsePlist(std::string(reinterpret_cast<const char*>(data), size)));
  if (!root) return;
  ReadLikeTheLibrary(root.get());
  // The program prints what it read as XML (the device tool does).
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  plist_to_xml_free(xml);
}

}  // namespace fuzz

#endif
