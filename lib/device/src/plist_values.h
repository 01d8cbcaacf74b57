// SPDX-License-Identifier: GPL-3.0-or-later
// Reading typed values out of property lists that come from outside.
#ifndef GLIDEPATH_DEVICE_PLIST_VALUES_H
#define GLIDEPATH_DEVICE_PLIST_VALUES_H

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <string>

#include "media_source.h"

namespace glidepath {

struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

/// The value under `key` when `dict` is a dictionary, else null.
plist_t DictItem(plist_t dict, const char* key);
/// A string value, "" when missing or of another type.
std::string DictString(plist_t dict, const char* key);
/// An unsigned value; `found` tells whether there was one.
uint64_t DictUint(plist_t dict, const char* key, bool* found = nullptr);

/// Parses an XML or binary property list (null when it is neither).
plist_t ParsePlist(const std::string& data);

/// Reads and parses a small property-list file of the device.
plist_t ReadDevicePlist(MediaSource& source, const std::string& path, size_t limit);

/// Reads a whole device file of at most `limit` bytes.
bool ReadDeviceFile(MediaSource& source, const std::string& path, size_t limit, std::string* data);

}  // namespace glidepath

#endif
