// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_info.h"

#include <sys/statvfs.h>

#include "folder_source.h"
#include "path_rules.h"
#include "plist_values.h"

namespace glidepath {

// Turns a dictionary of facts into the one shown to the user, with FolderFacts gathering those
// facts for a folder device. FolderFacts fills gaps under the same keys that are read here, so its
// result can be passed straight in. Both return a new dictionary that the caller must free, and
// the facts passed in stay the caller's.
plist_t BuildDeviceInfo(plist_t facts, const MediaUsage& usage) {
  plist_t info = plist_new_dict();
  auto set_string = [info](const char* key, const std::string& value) {
    plist_dict_set_item(info, key, plist_new_string(value.c_str()));
  };
  auto set_uint = [info](const char* key, uint64_t value) {
    plist_dict_set_item(info, key, plist_new_uint(value));
  };
  set_string("DeviceName", DictString(facts, "DeviceName"));
  std::string type = DictString(facts, "ProductType");
  set_string("Type", type.empty() ? DictString(facts, "DeviceClass") : type);

  uint64_t capacity = DictUint(facts, "TotalDiskCapacity");
  bool found = false;
  // The flag tells a reported 0 from a missing key, so a full device keeps its 0.
  uint64_t available = DictUint(facts, "AmountDataAvailable", &found);
  if (!found) available = DictUint(facts, "TotalDataAvailable");
  set_uint("Catacity", capacity);
  set_string("Version", DictString(facts, "ProductVersion"));
  set_string("SerialNumber", DictString(facts, "SerialNumber"));

  // Picture space as the device reports it, when it does; the rest is summed
  // from the catalogues.
  bool photo_found = false, camera_found = false;
  uint64_t photos =
      DictUint(facts, "PhotoUsage", &photo_found) + DictUint(facts, "CameraUsage", &camera_found);
  // One reported figure is enough to set the catalogue sum aside, even if it is 0.
  if (!photo_found && !camera_found) photos = usage.photos;
  set_uint("Audio", usage.audio);
  set_uint("Video", usage.video);
  set_uint("Photos", photos);

  // Both subtractions stop at 0, as unsigned values would wrap. Capacity 100, available 30 and
  // media 50 give Others 20; media 80 gives 0.
  uint64_t used = capacity > available ? capacity - available : 0;
  uint64_t media = usage.audio + usage.video + photos;
  set_uint("Others", used > media ? used - media : 0);
  set_uint("Available", available);
  if (plist_t unreadable = DictItem(facts, kDatabaseUnreadableKey)) {
    // A node belongs to one parent, so info gets its own copy.
    plist_dict_set_item(info, kDatabaseUnreadableKey, plist_copy(unreadable));
  }
  return info;
}

plist_t FolderFacts(const std::string& root) {
  FolderSource source(root);
  plist_t facts = ReadDevicePlist(source, kFolderInfoFile, 1u << 20);
  // Anything but a dictionary is dropped, since the keys below are set on it.
  if (facts == nullptr || plist_get_node_type(facts) != PLIST_DICT) {
    plist_free(facts);
    facts = plist_new_dict();
  }
  if (DictString(facts, "DeviceName").empty()) {
    plist_dict_set_item(facts, "DeviceName", plist_new_string(BaseName(root).c_str()));
  }
  bool has_capacity = false, has_available = false;
  DictUint(facts, "TotalDiskCapacity", &has_capacity);
  DictUint(facts, "AmountDataAvailable", &has_available);
  struct statvfs fs;
  // If this call fails, the missing sizes stay absent.
  if ((!has_capacity || !has_available) && statvfs(root.c_str(), &fs) == 0) {
    if (!has_capacity) {
      uint64_t capacity = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
      plist_dict_set_item(facts, "TotalDiskCapacity", plist_new_uint(capacity));
    }
    if (!has_available) {
      // f_bavail leaves out blocks reserved for root, which therefore end up counted as used.
      uint64_t available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
      plist_dict_set_item(facts, "AmountDataAvailable", plist_new_uint(available));
    }
  }
  return facts;
}

}  // namespace glidepath
