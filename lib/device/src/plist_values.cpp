#include "plist_values.h"

#include <cstdlib>

namespace glidepath {

plist_t DictItem(plist_t dict, const char* key) {
  if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  return plist_dict_get_item(dict, key);
}

std::string DictString(plist_t dict, const char* key) {
  plist_t node = DictItem(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::string();
  char* value = nullptr;
  plist_get_string_val(node, &value);
  std::string result = value != nullptr ? value : "";
  free(value);
  return result;
}

uint64_t DictUint(plist_t dict, const char* key, bool* found) {
  plist_t node = DictItem(dict, key);
  uint64_t value = 0;
  bool ok = node != nullptr && plist_get_node_type(node) == PLIST_UINT;
  if (ok) plist_get_uint_val(node, &value);
  if (found != nullptr) *found = ok;
  return value;
}

plist_t ParsePlist(const std::string& data) {
  if (data.empty() || data.size() > UINT32_MAX) return nullptr;
  plist_t root = nullptr;
  uint32_t length = static_cast<uint32_t>(data.size());
  // Both calls keep their shape across library versions, unlike the
  // format-guessing one.
  if (plist_is_binary(data.data(), length)) {
    plist_from_bin(data.data(), length, &root);
  } else {
    plist_from_xml(data.data(), length, &root);
  }
  return root;
}

bool ReadDeviceFile(MediaSource& source, const std::string& path, size_t limit, std::string* data) {
  data->clear();
  std::unique_ptr<SourceFile> file = source.Open(path);
  if (!file) return false;
  bool ok = file->size() <= limit;
  char buffer[65536];
  while (ok) {
    uint32_t got = 0;
    if (!file->Read(buffer, sizeof buffer, &got)) ok = false;
    if (!ok || got == 0) break;
    data->append(buffer, got);
    if (data->size() > limit) ok = false;
  }
  return file->Close() && ok;
}

plist_t ReadDevicePlist(MediaSource& source, const std::string& path, size_t limit) {
  std::string data;
  if (!ReadDeviceFile(source, path, limit, &data)) return nullptr;
  return ParsePlist(data);
}

}  // namespace glidepath
