#include "core/util/plist_util.h"

#include <cstdlib>

namespace plist_util {

plist_t Item(plist_t dict, const char* key) {
  return dict != nullptr && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key)
                                                                    : nullptr;
}

bool ReadString(plist_t dict, const char* key, wxString* text) {
  plist_t node = Item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return false;
  char* value = nullptr;
  plist_get_string_val(node, &value);
  *text = value != nullptr ? wxString::FromUTF8(value) : wxString();
  std::free(value);
  return true;
}

wxString String(plist_t dict, const char* key) {
  wxString text;
  ReadString(dict, key, &text);
  return text;
}

uint64_t Unsigned(plist_t dict, const char* key) {
  plist_t node = Item(dict, key);
  uint64_t value = 0;
  if (node != nullptr && plist_get_node_type(node) == PLIST_UINT) plist_get_uint_val(node, &value);
  return value;
}

}  // namespace plist_util
