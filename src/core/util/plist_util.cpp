// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/plist_util.h"

#include <cstring>

namespace plist_util {

plist_t Item(plist_t dict, const char* key) {
  return dict != nullptr && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key)
                                                                    : nullptr;
}

bool ReadString(plist_t dict, const char* key, wxString* text) {
  plist_t node = Item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return false;
  // A device's string may hold a NUL byte, on which libplist's own getter
  // asserts and so ends the program; the text ends there instead.
  uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  *text = value != nullptr ? wxString::FromUTF8(value, strnlen(value, length)) : wxString();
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

int32_t IndexInArray(plist_t node) {
  plist_t parent = node != nullptr ? plist_get_parent(node) : nullptr;
  if (parent == nullptr || plist_get_node_type(parent) != PLIST_ARRAY) return -1;
  return static_cast<int32_t>(plist_array_get_item_index(node));
}

}  // namespace plist_util
